// Redeeming a prepaid code outside checkout: a wallet top-up raises the balance, a plan code
// activates a subscription. Both reload what they changed; failures are alerts.
import { SubscriptionService } from '@/api/subscription-service';
import { tNow } from '@/i18n/use-i18n';
import { showAlert } from '@/lib/alert';
import type { SliceCreator } from '../types';
import { toCents } from './plan-purchase';

export interface CodeRedeemSlice {
  rechargeCode: (code: string) => Promise<boolean>;
}

export const createCodeRedeemSlice: SliceCreator<CodeRedeemSlice> = (set, get) => ({
  rechargeCode: async (code) => {
    const trimmed = code.trim();
    if (!trimmed) {
      showAlert(tNow('cockpit.alerts.enterCodePrompt'));
      return false;
    }
    try {
      const reply = await SubscriptionService.redeemCode(trimmed);
      if (reply.type === 'BALANCE') {
        const faceValue = typeof reply.face_value_usd === 'number' ? reply.face_value_usd : 0;
        const balance = typeof reply.new_balance === 'number' ? reply.new_balance : toCents(get().user.balance + faceValue);
        set((s) => ({ user: { ...s.user, balance } }));
        void get().fetchTransactions();
        showAlert(
          reply.message || tNow('cockpit.alerts.redeemBalanceSuccess', { amount: faceValue.toFixed(2), balance: balance.toFixed(2) }),
        );
        return true;
      }
      await get().loadUserSubscriptions();
      void get().fetchTransactions();
      showAlert(reply.message || tNow('cockpit.alerts.redeemPlanSuccess', { plan: reply.plan_name || 'VIP' }));
      return true;
    } catch (error) {
      showAlert((error instanceof Error && error.message) || tNow('cockpit.alerts.codeInvalid'));
      return false;
    }
  },
});
