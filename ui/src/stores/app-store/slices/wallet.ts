// Money actions of the wallet: redeeming a code (balance top-up or plan activation), refilling
// a quota window from the balance, and which wallet dialog the plans screen has open. Every
// change of money is made by the service; the page shows what comes back.
import { SubscriptionService, type QuotaType } from '@/api/subscription-service';
import { tNow } from '@/i18n/use-i18n';
import { showAlert } from '@/lib/alert';
import { finiteNumber, formatUsd, roundTo } from '@/lib/money';
import type { SessionCheck } from '@/lib/session-check';
import type { UserProfile } from '@/types/account';
import type { SliceCreator } from '../types';

export type WalletDialog =
  | { kind: 'redeem' }
  | { kind: 'renew'; planId: string }
  | { kind: 'quota-reset'; planId: string; quotaType: QuotaType };

export interface ActionResult {
  success: boolean;
  message: string;
}

/** A redeemed code: false when it failed; else the dollars it put into the wallet (0 for a
 *  code that activated a plan), as the service reported them. */
export type RedeemOutcome = false | { creditedUsd: number };

export interface WalletSlice {
  walletDialog: WalletDialog | null;
  openWalletDialog: (dialog: WalletDialog) => void;
  closeWalletDialog: () => void;
  rechargeCode: (code: string) => Promise<RedeemOutcome>;
  resetPlanQuota: (planId: string, quotaType: QuotaType, cost: number) => Promise<ActionResult>;
}

/** The balance shown, and the account lists a change of money reloads. */
type WalletReads = {
  user: UserProfile;
  sessionCheck: () => SessionCheck;
  loadUserSubscriptions: (email?: string, silent?: boolean) => Promise<void>;
  fetchTransactions: () => Promise<void>;
};

const messageOf = (error: unknown) => (error instanceof Error && error.message ? error.message : '');

export const createWalletSlice: SliceCreator<WalletSlice, WalletReads> = (set, get) => {
  const setBalance = (balance: number) => set((s) => ({ user: { ...s.user, balance } }));

  return {
    walletDialog: null,
    openWalletDialog: (dialog) => set({ walletDialog: dialog }),
    closeWalletDialog: () => set({ walletDialog: null }),

    rechargeCode: async (input) => {
      const code = input.trim();
      if (!code) {
        showAlert(tNow('cockpit.alerts.enterCodePrompt'));
        return false;
      }
      const current = get().sessionCheck();
      try {
        const reply = await SubscriptionService.redeemCode(code);
        // The code was redeemed for the account that asked; a later session shows none of it.
        if (!current()) return false;
        if (reply.type === 'BALANCE') {
          const before = get().user.balance;
          const face = finiteNumber(reply.face_value_usd);
          const balance = finiteNumber(reply.new_balance) ?? roundTo(before + (face ?? 0), 2);
          setBalance(balance);
          void get().fetchTransactions();
          showAlert(reply.message || tNow('cockpit.alerts.redeemBalanceSuccess', { amount: formatUsd(face ?? 0), balance: formatUsd(balance) }));
          return { creditedUsd: face ?? Math.max(0, roundTo(balance - before, 2)) };
        }
        await get().loadUserSubscriptions();
        void get().fetchTransactions();
        showAlert(reply.message || tNow('cockpit.alerts.redeemPlanSuccess', { plan: reply.plan_name || 'VIP' }));
        return { creditedUsd: 0 };
      } catch (error) {
        if (current()) showAlert(messageOf(error) || tNow('cockpit.alerts.codeInvalid'));
        return false;
      }
    },

    resetPlanQuota: async (planId, quotaType, cost) => {
      const current = get().sessionCheck();
      try {
        const reply = await SubscriptionService.resetPlanQuota(planId, quotaType, cost);
        if (!current()) return { success: false, message: '' };
        const balance = finiteNumber(reply.balance) ?? finiteNumber(reply.new_balance);
        if (balance !== undefined) setBalance(balance);
        await get().loadUserSubscriptions();
        void get().fetchTransactions();
        return { success: true, message: reply.message || tNow('cockpit.pageMessages.quotaResetDone') };
      } catch (error) {
        console.warn('重置配额失败:', error);
        return { success: false, message: messageOf(error) || tNow('cockpit.pageMessages.quotaResetFailed') };
      }
    },
  };
};
