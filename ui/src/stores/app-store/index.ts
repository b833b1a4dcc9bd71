// Public face of the central store.
export { AppStoreProvider, useAppStore, useAppStoreApi, startAppLifecycle } from './provider';
export { createAppStore, type AppState, type AppStore } from './app-store';
export type { TabId, ModalId, ToastMessage, ToastType } from './slices/frame';
export type { GatewayState, DiagnosticItem } from './slices/gateway';
export { selectDefaultPlan, tickingSeconds } from './slices/cockpit';
export { countdownLag, type CountdownClock } from './countdown-clock';
export type { WalletDialog, ActionResult } from './slices/wallet';
export { checkoutPrice, type PurchaseMethod } from './slices/plan-purchase';
export { activePopupItem } from './slices/notifications';
