// NotificationService: the operator's announcements. A failed fetch falls back to one
// built-in notice; read marks made on this machine are kept in local storage.
import { tNow } from '@/i18n/use-i18n';
import { apiRequest, jsonBody } from '@/lib/api-client';
import { replyRecord, replyRecords, replyText, type ReplyRecord } from '@/lib/reply-fields';
import { StorageKeys, readJson } from '@/lib/storage';

export interface NotificationItem {
  id: string;
  title: string;
  content: string;
  type: string;
  popup: boolean;
  publisher_name?: string;
  created_at: number | string;
  is_read: boolean;
  read_at?: number;
}

export interface NotificationList {
  notifications: NotificationItem[];
  unread_count: number;
  has_unread_popup: boolean;
}

export function builtInNotice(brand: string): NotificationItem {
  const name = brand || 'AI';
  return {
    id: 'notif_welcome_2026',
    // The page's own notice, so in the chosen language (the service's notices are shown as sent).
    title: tNow('cockpit.welcomeNotice.title', { name }),
    content: tNow('cockpit.welcomeNotice.content', { name }),
    type: 'system',
    popup: true,
    publisher_name: tNow('cockpit.welcomeNotice.publisher', { name }),
    created_at: 1779840000000,
    is_read: false,
  };
}

export function localReadMarks(): string[] {
  const value = readJson<unknown>(StorageKeys.notificationReads);
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === 'string') : [];
}

/** One announcement as the screens read it; the brand name stands in for the old one. */
export function toNotificationItem(raw: ReplyRecord, brand: string): NotificationItem {
  const branded = (value: string) => value.split('Velorium').join(brand);
  const publisher = replyText(raw.publisher_name);
  const createdAt = typeof raw.created_at === 'number' && Number.isFinite(raw.created_at) ? raw.created_at : (replyText(raw.created_at) ?? '');
  return {
    id: replyText(raw.id) ?? '',
    title: branded(replyText(raw.title) ?? ''),
    content: branded(replyText(raw.content) ?? ''),
    type: replyText(raw.type) ?? '',
    popup: raw.popup === true,
    ...(publisher !== undefined ? { publisher_name: branded(publisher) } : {}),
    created_at: createdAt,
    is_read: raw.is_read === true,
  };
}

export class NotificationService {
  static async getNotifications(brand: string): Promise<NotificationList> {
    let items: ReplyRecord[] = [{ ...builtInNotice(brand) }];
    try {
      const data = replyRecord(await apiRequest<unknown>('/api/v1/client/notifications'));
      if (Array.isArray(data.notifications)) items = replyRecords(data.notifications);
    } catch (error) {
      console.warn('拉取通知消息失败，使用本地预置通知兜底', error);
    }
    const reads = new Set(localReadMarks());
    const notifications = items
      .map((raw) => toNotificationItem(raw, brand || 'AI'))
      .map((item) => ({ ...item, is_read: item.is_read || reads.has(item.id) }));
    const unread = notifications.filter((item) => !item.is_read);
    return {
      notifications,
      unread_count: unread.length,
      has_unread_popup: unread.some((item) => item.popup === true),
    };
  }

  static async markAsRead(id: string): Promise<void> {
    await apiRequest('/api/v1/client/notifications', { method: 'POST', body: jsonBody({ id }) });
  }

  static async markAllAsRead(): Promise<void> {
    await apiRequest('/api/v1/client/notifications', { method: 'POST', body: jsonBody({ all: true }) });
  }
}
