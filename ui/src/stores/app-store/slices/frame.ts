// Navigation, dialogs, toasts, theme and the support dialog flag of the page frame.
import type { SliceCreator } from '../types';

export type TabId =
  | 'plans'
  | 'shop'
  | 'transactions'
  | 'analytics'
  | 'notifications'
  | 'settings'
  | 'wallet-recharge'
  | 'support-chat';

export type ModalId = 'auth' | 'diagnostics' | null;

export type ToastType = 'success' | 'error' | 'info';

export interface ToastMessage {
  id: string;
  title: string;
  message?: string;
  type: ToastType;
  clientId?: string;
}

export const TOAST_DURATION_MS = 3_500;

/** Tabs the live-chat and recharge screens return from; they are not remembered themselves. */
const TRANSIENT_TABS: readonly TabId[] = ['wallet-recharge', 'support-chat'];

export interface FrameSlice {
  activeTab: TabId;
  lastMainTab: TabId;
  activeModal: ModalId;
  toast: ToastMessage | null;
  theme: 'light' | 'dark';
  titleBarTheme: 'windows';
  isContactModalOpen: boolean;
  setActiveTab: (tab: TabId) => void;
  setActiveModal: (modal: ModalId) => void;
  showToast: (title: string, message?: string, type?: ToastType, clientId?: string) => void;
  hideToast: () => void;
  toggleDarkMode: () => void;
  setIsContactModalOpen: (open: boolean) => void;
}

export const createFrameSlice: SliceCreator<FrameSlice> = (set, get) => ({
  activeTab: 'plans',
  lastMainTab: 'plans',
  activeModal: null,
  toast: null,
  theme: 'light',
  titleBarTheme: 'windows',
  isContactModalOpen: false,

  setActiveTab: (tab) =>
    set(TRANSIENT_TABS.includes(tab) ? { activeTab: tab } : { activeTab: tab, lastMainTab: tab }),

  setActiveModal: (modal) => set({ activeModal: modal }),

  showToast: (title, message, type = 'success', clientId) => {
    const toast: ToastMessage = { id: String(Date.now()), title, message, type, clientId };
    set({ toast });
    // Only this toast may hide itself: a newer one replaced it otherwise.
    setTimeout(() => {
      if (get().toast === toast) set({ toast: null });
    }, TOAST_DURATION_MS);
  },

  hideToast: () => set({ toast: null }),

  toggleDarkMode: () => {
    const theme = get().theme === 'light' ? 'dark' : 'light';
    document.documentElement.classList.toggle('dark', theme === 'dark');
    set({ theme });
  },

  setIsContactModalOpen: (open) => set({ isContactModalOpen: open }),
});
