// Buying a store plan: the price and balance pre-check, paying with the wallet balance (a
// subscription grant) or with a prepaid code, and the balance shown afterwards.
import { SubscriptionService, type GrantReply } from '@/api/subscription-service';
import type { StorePlan } from '@/features/store/utils/store-plan-catalogue';
import { tNow } from '@/i18n/use-i18n';
import { showAlert } from '@/lib/alert';
import { formatUsd, roundTo } from '@/lib/money';
import type { SessionCheck } from '@/lib/session-check';
import type { UserProfile } from '@/types/account';
import type { SliceCreator } from '../types';

export type PurchaseMethod = 'balance' | 'redeem';

export interface PlanPurchaseSlice {
  purchasePlan: (planId: string, method?: PurchaseMethod, code?: string) => Promise<boolean>;
}

/** The number in a price text such as "$19.90", or null when there is none. */
export function priceNumber(price: string): number | null {
  const digits = price.replace(/[^\d.]/g, '');
  if (!digits) return null;
  const value = Number(digits);
  return Number.isFinite(value) ? value : null;
}

/** What a purchase charges: the plan's price, 19.9 when it cannot be read. */
export const chargedPrice = (plan: StorePlan): number => priceNumber(plan.price) ?? 19.9;

/** What the checkout page shows: the plan's price, 20 when it cannot be read. */
export const checkoutPrice = (plan: StorePlan): number => priceNumber(plan.price) ?? 20;

/** The plan id the grant names. A plan from the service's catalogue is granted by its own id.
 *  The built-in list (shown when the catalogue cannot be loaded) has ids the service does not
 *  know; those map to its day pass or its standard plan. A built-in day plan is one whose id
 *  says "day" or whose period is a day (the built-in day plan's id reads "daily"). */
export const grantPlanId = (plan: Pick<StorePlan, 'id' | 'periodType' | 'fromCatalogue'>): string => {
  if (plan.fromCatalogue) return plan.id;
  return plan.id.includes('day') || plan.periodType === 'day' ? 'plan_day_pass' : 'plan_std_4h';
};

export type Precheck = { ok: true; plan: StorePlan; price: number; nextBalance: number } | { ok: false; message?: string };

export function precheckPurchase(plans: StorePlan[], planId: string, method: PurchaseMethod, balance: number): Precheck {
  const plan = plans.find((candidate) => candidate.id === planId);
  if (!plan) return { ok: false };
  const price = chargedPrice(plan);
  if (method === 'balance' && balance < price) {
    return {
      ok: false,
      message: `Insufficient balance (current: $${formatUsd(balance)}, required: $${formatUsd(price)}). Please recharge first.`,
    };
  }
  return { ok: true, plan, price, nextBalance: method === 'balance' ? roundTo(balance - price, 2) : balance };
}

/** The store's plan list, the balance, and the account lists a purchase reloads. */
type PlanPurchaseReads = {
  storePlans: StorePlan[];
  user: UserProfile;
  sessionCheck: () => SessionCheck;
  loadUserSubscriptions: (email?: string, silent?: boolean) => Promise<void>;
  fetchTransactions: () => Promise<void>;
};

const errorText = (error: unknown): string => (error instanceof Error && error.message ? error.message : '');

export const createPlanPurchaseSlice: SliceCreator<PlanPurchaseSlice, PlanPurchaseReads> = (set, get) => {
  const setBalance = (balance: number) => set((s) => ({ user: { ...s.user, balance } }));

  const payWithCode = async (plan: StorePlan, code: string): Promise<boolean> => {
    const trimmed = code.trim();
    if (!trimmed) {
      showAlert(tNow('cockpit.alerts.enterCodePrompt'));
      return false;
    }
    const current = get().sessionCheck();
    try {
      const reply = await SubscriptionService.redeemCode(trimmed);
      // Bought for the account that asked; a later session shows none of it.
      if (!current()) return false;
      if (reply.type === 'BALANCE') {
        // A wallet top-up code: the plan is not bought yet, the user pays with the balance next.
        const faceValue = typeof reply.face_value_usd === 'number' ? reply.face_value_usd : 0;
        const balance = typeof reply.new_balance === 'number' ? reply.new_balance : roundTo(get().user.balance + faceValue, 2);
        setBalance(balance);
        void get().fetchTransactions();
        showAlert(tNow('cockpit.checkout.topUpCredited', { amount: formatUsd(faceValue), balance: formatUsd(balance) }));
        return false;
      }
      await get().loadUserSubscriptions();
      void get().fetchTransactions();
      showAlert(reply.message || tNow('cockpit.alerts.redeemPlanSuccess', { plan: reply.plan_name || plan.name }));
      return true;
    } catch (error) {
      if (current()) showAlert(errorText(error) || tNow('cockpit.alerts.codeInvalid'));
      return false;
    }
  };

  const payWithBalance = async (plan: StorePlan): Promise<boolean> => {
    const current = get().sessionCheck();
    let reply: GrantReply;
    try {
      reply = await SubscriptionService.grantSubscription(grantPlanId(plan));
    } catch (error) {
      // Nothing was bought: balance, plan list and the checkout page stay as they are.
      if (current()) showAlert(errorText(error) || tNow('cockpit.checkout.grantFailed'));
      return false;
    }
    if (!current()) return false;
    // The service says what the wallet holds now; without that figure the user record that
    // the reload fetches tells it.
    if (reply.new_balance !== undefined) setBalance(reply.new_balance);
    await get().loadUserSubscriptions();
    void get().fetchTransactions();
    return true;
  };

  return {
    purchasePlan: async (planId, method = 'balance', code = '') => {
      const check = precheckPurchase(get().storePlans, planId, method, get().user.balance);
      if (!check.ok) {
        if (check.message) showAlert(check.message);
        return false;
      }
      return method === 'redeem' ? payWithCode(check.plan, code) : payWithBalance(check.plan);
    },
  };
};
