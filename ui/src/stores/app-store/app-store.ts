// The central state container: one store composed of slices, created once per provider.
import { createStore } from 'zustand/vanilla';
import { createAccountDataSlice, type AccountDataSlice } from './slices/account-data';
import { createBrandSlice, type BrandSlice } from './slices/brand';
import { createClientCentreSlice, type ClientCentreSlice } from './slices/client-centre';
import { createClientDialogsSlice, type ClientDialogsSlice } from './slices/client-dialogs';
import { createCockpitSlice, type CockpitSlice } from './slices/cockpit';
import { createDesktopAlertsSlice, type DesktopAlertsSlice } from './slices/desktop-alerts';
import { createFrameSlice, type FrameSlice } from './slices/frame';
import { createGatewaySlice, type GatewaySlice } from './slices/gateway';
import { createPlanPurchaseSlice, type PlanPurchaseSlice } from './slices/plan-purchase';
import { createNotificationsSlice, type NotificationsSlice } from './slices/notifications';
import { createSessionSlice, type SessionSlice } from './slices/session';
import { createWalletSlice, type WalletSlice } from './slices/wallet';

export type AppState = FrameSlice &
  SessionSlice &
  BrandSlice &
  GatewaySlice &
  AccountDataSlice &
  ClientDialogsSlice &
  CockpitSlice &
  WalletSlice &
  PlanPurchaseSlice &
  NotificationsSlice &
  ClientCentreSlice &
  DesktopAlertsSlice;

export function createAppStore() {
  return createStore<AppState>()((set, get) => ({
    ...createFrameSlice(set, get),
    ...createSessionSlice(set, get),
    ...createBrandSlice(set, get),
    ...createGatewaySlice(set, get),
    ...createAccountDataSlice(set, get),
    ...createClientDialogsSlice(set, get),
    ...createClientCentreSlice(set, get),
    ...createCockpitSlice(set, get),
    ...createWalletSlice(set, get),
    ...createPlanPurchaseSlice(set, get),
    ...createNotificationsSlice(set, get),
    ...createDesktopAlertsSlice(set, get),
  }));
}

export type AppStore = ReturnType<typeof createAppStore>;
