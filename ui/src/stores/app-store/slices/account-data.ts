// The signed-in user's subscriptions and transactions as far as the frame needs them: the
// lists (emptied on sign-out), the default plan id, the public plan list, and the loads that
// sign-in, start-up, focus and the ticker trigger. The cockpit and wallet screens map the
// records into these lists.
import { AuthService } from '@/api/auth-service';
import { SubscriptionService } from '@/api/subscription-service';
import { StorageKeys, readText } from '@/lib/storage';
import type { PlanRecord, TransactionRow } from '@/types/account';
import type { SliceCreator } from '../types';
import { toBalance } from './session';
import { builtInStorePlans, mapStorePlan, type StorePlan } from './store-plan-catalogue';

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

export const createAccountDataSlice: SliceCreator<AccountDataSlice> = (set, get) => ({
  plans: [],
  isLoadingPlans: false,
  defaultPlanId: readText(StorageKeys.defaultPlanId),
  transactions: [],
  isLoadingTransactions: false,
  storePlans: builtInStorePlans(),

  loadUserSubscriptions: async (_email, silent = false) => {
    if (!silent) set({ isLoadingPlans: true });
    try {
      if (!AuthService.isAuthenticated()) {
        set({ plans: [] });
        return;
      }
      // The plan records themselves are mapped by the cockpit; the frame keeps the user
      // record current (balance in the wallet chip).
      try {
        const user = await AuthService.getCurrentUser();
        if (user && get().user.isLoggedIn) set((s) => ({ user: { ...s.user, balance: toBalance(user.balance) } }));
      } catch {
        // A failed user-record refresh keeps the previous balance.
      }
    } finally {
      if (!silent) set({ isLoadingPlans: false });
    }
  },

  fetchTransactions: async () => {
    if (!AuthService.isAuthenticated()) set({ transactions: [] });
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
