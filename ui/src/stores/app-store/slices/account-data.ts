// The signed-in user's subscriptions and transactions: the lists (emptied on sign-out), the
// default plan id, the public plan list, and the loads that sign-in, start-up, focus, the
// ticker and every change of money trigger. A reply that lands after the session changed is
// dropped whole. The records are mapped by the cockpit's and the wallet's own modules.
import { AuthService } from '@/api/auth-service';
import { SubscriptionService, type ServiceRecord } from '@/api/subscription-service';
import type { SyncInput } from '@/features/clients/api/background-sync';
import { mapSubscriptions } from '@/features/cockpit/utils/map-subscription';
import { builtInStorePlans, mapStorePlan, type StorePlan } from '@/features/store/utils/store-plan-catalogue';
import { fetchUserTransactions } from '@/features/wallet/api/fetch-user-transactions';
import { resolveGatewayBaseUrl } from '@/lib/base-url';
import type { SessionCheck } from '@/lib/session-check';
import { StorageKeys, readText, writeText } from '@/lib/storage';
import type { PlanRecord, TransactionRow, UserProfile } from '@/types/account';
import type { SliceCreator } from '../types';
import { toBalance } from './session';

export interface AccountDataSlice {
  plans: PlanRecord[];
  isLoadingPlans: boolean;
  defaultPlanId: string | null;
  transactions: TransactionRow[];
  isLoadingTransactions: boolean;
  storePlans: StorePlan[];
  loadUserSubscriptions: (email?: string, silent?: boolean) => Promise<void>;
  fetchTransactions: () => Promise<void>;
  loadPublicPlans: () => Promise<void>;
}

/** The user record the loads refresh, the clients' background sync and the gateway's key. */
type AccountDataReads = {
  user: UserProfile;
  countdownsAsOf: number;
  sessionCheck: () => SessionCheck;
  syncClientConfigsInBackground: (input?: Partial<SyncInput>, current?: SessionCheck) => Promise<void>;
  setGatewayKey: (key: string) => void;
};

export const createAccountDataSlice: SliceCreator<AccountDataSlice, AccountDataReads> = (set, get) => ({
  plans: [],
  isLoadingPlans: false,
  defaultPlanId: readText(StorageKeys.defaultPlanId),
  transactions: [],
  isLoadingTransactions: false,
  storePlans: builtInStorePlans(),

  loadUserSubscriptions: async (_email, silent = false) => {
    const current = get().sessionCheck();
    if (!silent) set({ isLoadingPlans: true });
    try {
      if (!AuthService.isAuthenticated()) {
        set({ plans: [] });
        return;
      }
      let records: ServiceRecord[] | null;
      try {
        records = await SubscriptionService.getMySubscriptions();
      } catch (error) {
        if (current()) console.warn('拉取用户订阅失败', error);
        return;
      }
      if (!current()) return;
      // A failed load, or a reply that is no list, keeps the plans already shown.
      if (records === null) {
        console.warn('拉取用户订阅失败', 'not a list');
        return;
      }
      const { plans, defaultPlanId } = mapSubscriptions(records, readText(StorageKeys.defaultPlanId));
      if (defaultPlanId) writeText(StorageKeys.defaultPlanId, defaultPlanId);
      const membershipLevel = plans.length ? 'VIP' : 'FREE';
      set((s) => ({ plans, countdownsAsOf: Date.now(), defaultPlanId: defaultPlanId ?? s.defaultPlanId, user: { ...s.user, membershipLevel } }));
      // The clients follow the plans silently: a changed key, model list or gateway is
      // written into them without waiting for this load.
      if (plans.length) {
        void get().syncClientConfigsInBackground({ plans, defaultPlanId: get().defaultPlanId, gatewayUrl: resolveGatewayBaseUrl() }, current);
      }
      const key = plans.find((plan) => plan.active)?.apiKey;
      if (key) get().setGatewayKey(key);
      try {
        const user = await AuthService.getCurrentUser();
        if (user && current()) set((s) => ({ user: { ...s.user, balance: toBalance(user.balance), membershipLevel } }));
      } catch {
        // A failed user-record refresh keeps the previous balance.
      }
    } finally {
      // A sign-out in between has ended the loading state already, and a later session's load may own it now.
      if (!silent && current()) set({ isLoadingPlans: false });
    }
  },

  fetchTransactions: async () => {
    if (!AuthService.isAuthenticated()) {
      set({ transactions: [] });
      return;
    }
    const current = get().sessionCheck();
    set({ isLoadingTransactions: true });
    let transactions: TransactionRow[];
    try {
      transactions = await fetchUserTransactions(undefined, get().user.balance, current);
    } catch (error) {
      if (current()) console.warn('获取个人资金流水失败，已平滑降级:', error);
      transactions = [];
    }
    if (current()) set({ transactions, isLoadingTransactions: false });
  },

  loadPublicPlans: async () => {
    try {
      const list = await SubscriptionService.getPublicPlans();
      if (list.length) set({ storePlans: list.map(mapStorePlan) });
    } catch (error) {
      console.warn('拉取中控公开套餐失败，平滑保持预设:', error);
    }
  },
});
