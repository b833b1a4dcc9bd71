// The shared notification state: the list, the unread count and the popup queue. The sidebar
// dot, the notifications screen and the popup all read it, so they always agree. Read marks
// are local first: the service is told afterwards, and its failure never undoes a mark.
import { NotificationService, localReadMarks, type NotificationItem } from '@/api/notification-service';
import { getBrandName } from '@/i18n/locale-state';
import type { SessionCheck } from '@/lib/session-check';
import { StorageKeys, writeJson } from '@/lib/storage';
import type { SliceCreator } from '../types';

export interface NotificationsSlice {
  notifications: NotificationItem[];
  unreadCount: number;
  isLoading: boolean;
  isPopupOpen: boolean;
  popupQueue: NotificationItem[];
  currentPopupIndex: number;
  fetchNotifications: (withPopup?: boolean) => Promise<void>;
  openPopup: (item: NotificationItem) => void;
  confirmCurrentPopup: () => void;
  closePopup: () => void;
  markAsRead: (id: string) => Promise<void>;
  markAllAsRead: () => Promise<void>;
}

export function activePopupItem(state: Pick<NotificationsSlice, 'popupQueue' | 'currentPopupIndex'>): NotificationItem | null {
  return state.popupQueue[state.currentPopupIndex] ?? null;
}

/** Adds ids to the local read marks, each once. */
export function rememberReadMarks(ids: readonly string[]): void {
  const marks = localReadMarks();
  const known = new Set(marks);
  const added = ids.filter((id) => {
    if (known.has(id)) return false;
    known.add(id);
    return true;
  });
  if (added.length > 0) writeJson(StorageKeys.notificationReads, [...marks, ...added]);
}

const countUnread = (items: readonly NotificationItem[]) => items.filter((item) => !item.is_read).length;

/** The session a fetched list belongs to. */
type NotificationsReads = {
  sessionCheck: () => SessionCheck;
};

export const createNotificationsSlice: SliceCreator<NotificationsSlice, NotificationsReads> = (set, get) => ({
  notifications: [],
  unreadCount: 0,
  isLoading: false,
  isPopupOpen: false,
  popupQueue: [],
  currentPopupIndex: 0,

  fetchNotifications: async (withPopup = false) => {
    const current = get().sessionCheck();
    set({ isLoading: true });
    try {
      const list = await NotificationService.getNotifications(getBrandName());
      // The list asked for by an earlier session is not this session's: the sign-in change
      // has asked for the current one.
      if (!current()) return;
      set({ notifications: list.notifications, unreadCount: list.unread_count });
      const popups = list.notifications.filter((item) => !item.is_read && item.popup === true);
      if (withPopup && popups.length > 0) set({ popupQueue: popups, currentPopupIndex: 0, isPopupOpen: true });
    } catch (error) {
      if (current()) console.warn('拉取通知异常', error);
    } finally {
      if (current()) set({ isLoading: false });
    }
  },

  openPopup: (item) => set({ popupQueue: [item], currentPopupIndex: 0, isPopupOpen: true }),

  confirmCurrentPopup: () => {
    const state = get();
    const current = activePopupItem(state);
    if (current && !current.is_read) {
      const readAt = Date.now();
      const mark = (item: NotificationItem) => (item.id === current.id ? { ...item, is_read: true, read_at: readAt } : item);
      set({
        notifications: state.notifications.map(mark),
        popupQueue: state.popupQueue.map(mark),
        unreadCount: Math.max(0, state.unreadCount - 1),
      });
      rememberReadMarks([current.id]);
      NotificationService.markAsRead(current.id).catch((error) => console.warn('云端标记已读失败，已保留本地已读状态', error));
    }
    const next = state.currentPopupIndex + 1;
    if (next < state.popupQueue.length) set({ currentPopupIndex: next });
    else set({ isPopupOpen: false, popupQueue: [], currentPopupIndex: 0 });
  },

  closePopup: () => set({ isPopupOpen: false }),

  markAsRead: async (id) => {
    const readAt = Date.now();
    const notifications = get().notifications.map((item) => (item.id === id ? { ...item, is_read: true, read_at: readAt } : item));
    set({ notifications, unreadCount: countUnread(notifications) });
    rememberReadMarks([id]);
    try {
      await NotificationService.markAsRead(id);
    } catch (error) {
      console.warn('云端标记已读失败，已保留本地已读状态', error);
    }
  },

  markAllAsRead: async () => {
    const readAt = Date.now();
    const shown = get().notifications;
    rememberReadMarks(shown.map((item) => item.id));
    set({
      notifications: shown.map((item) => (item.is_read ? item : { ...item, is_read: true, read_at: readAt })),
      unreadCount: 0,
      isPopupOpen: false,
      popupQueue: [],
      currentPopupIndex: 0,
    });
    try {
      const list = await NotificationService.getNotifications(getBrandName());
      rememberReadMarks(list.notifications.map((item) => item.id));
      await NotificationService.markAllAsRead();
    } catch (error) {
      console.warn('云端一键已读失败，已保留本地已读状态', error);
    }
  },
});
