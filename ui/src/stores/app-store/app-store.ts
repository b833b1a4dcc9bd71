// The central state container: one store composed of slices, created once per provider.
import { createStore } from 'zustand/vanilla';
import { createAccountDataSlice, type AccountDataSlice } from './slices/account-data';
import { createBrandSlice, type BrandSlice } from './slices/brand';
import { createClientDialogsSlice, type ClientDialogsSlice } from './slices/client-dialogs';
import { createCockpitSlice, type CockpitSlice } from './slices/cockpit';
import { createFrameSlice, type FrameSlice } from './slices/frame';
import { createGatewaySlice, type GatewaySlice } from './slices/gateway';
import { createPlanPurchaseSlice, type PlanPurchaseSlice } from './slices/plan-purchase';
import { createSessionSlice, type SessionSlice } from './slices/session';
import { createWalletSlice, type WalletSlice } from './slices/wallet';

export type AppState = FrameSlice & SessionSlice & BrandSlice & GatewaySlice & AccountDataSlice & ClientDialogsSlice & CockpitSlice & WalletSlice & PlanPurchaseSlice;

export function createAppStore() {
  return createStore<AppState>()((set, get) => ({
    ...createFrameSlice(set, get),
    ...createSessionSlice(set, get),
    ...createBrandSlice(set, get),
    ...createGatewaySlice(set, get),
    ...createAccountDataSlice(set, get),
    ...createClientDialogsSlice(set, get),
    ...createCockpitSlice(set, get),
    ...createWalletSlice(set, get),
    ...createPlanPurchaseSlice(set, get),
  }));
}

export type AppStore = ReturnType<typeof createAppStore>;
