// The plans of the cockpit as the user handles them: the default plan, key resets, hiding an
// expired plan, the API key dialog, and the countdown of the default plan's 5-hour window (a
// window that reaches zero reloads the list). The countdowns hold as of `countdownsAsOf`; the
// clock carries the seconds shown in between.
import { SubscriptionService } from '@/api/subscription-service';
import { tNow } from '@/i18n/use-i18n';
import { showAlert } from '@/lib/alert';
import type { SessionCheck } from '@/lib/session-check';
import { StorageKeys, writeText } from '@/lib/storage';
import { AuthService } from '@/api/auth-service';
import type { PlanRecord } from '@/types/account';
import { createCountdownClock, type CountdownClock } from '../countdown-clock';
import type { SliceCreator } from '../types';

export interface CockpitSlice {
  isApiKeyModalOpen: boolean;
  selectedPlanForApiKey: string | null;
  setDefaultPlan: (planId: string) => void;
  selectActivePlan: (planId: string) => void;
  resetPlanApiKey: (planId: string) => Promise<string | null>;
  dismissExpiredPlan: (planId: string) => void;
  openApiKeyModal: (planId?: string) => void;
  closeApiKeyModal: () => void;
  /** When the plans' countdowns held, in milliseconds since the epoch: a load sets it to its
   *  own time, and every move of the countdowns moves it on by as much. */
  countdownsAsOf: number;
  /** The second hand of the countdown lines; the same object for the store's lifetime. */
  countdownClock: CountdownClock;
  /** Moves the countdowns on by `seconds` (one tick: 1). */
  tickCountdowns: (seconds?: number) => void;
}

/** The default plan's record, else the first plan's; none without plans. */
export function selectDefaultPlan(state: { plans: readonly PlanRecord[]; defaultPlanId: string | null }): PlanRecord | undefined {
  return state.plans.find((plan) => plan.id === state.defaultPlanId) ?? state.plans[0];
}

/** The account lists the cockpit changes and reloads, and the gateway that follows the default plan. */
type CockpitReads = {
  sessionCheck: () => SessionCheck;
  plans: PlanRecord[];
  defaultPlanId: string | null;
  loadUserSubscriptions: (email?: string, silent?: boolean) => Promise<void>;
  setGatewayKey: (key: string) => void;
};

/** The seconds left on `plan`'s ticking countdown: only the default plan's 5-hour window
 *  counts down between loads, so 0 for every other plan and for a window that refilled. */
export function tickingSeconds(plan: PlanRecord): number {
  return plan.active ? Math.max(0, plan.resetCountdownSeconds ?? 0) : 0;
}

function tickPlan(plan: PlanRecord, elapsed: number): PlanRecord {
  const seconds = tickingSeconds(plan);
  if (seconds <= 0) return plan;
  const next = Math.max(0, seconds - elapsed);
  return { ...plan, resetCountdownSeconds: next, sliding5hQuota: plan.sliding5hQuota && { ...plan.sliding5hQuota, resetCountdownSeconds: next } };
}

export const createCockpitSlice: SliceCreator<CockpitSlice, CockpitReads> = (set, get) => {
  const setDefaultPlan = (planId: string) => {
    writeText(StorageKeys.defaultPlanId, planId);
    const plans = get().plans.map((plan) => ({ ...plan, active: plan.id === planId }));
    set({ defaultPlanId: planId, plans });
    const key = plans.find((plan) => plan.id === planId)?.apiKey;
    if (key) get().setGatewayKey(key);
  };

  return {
    isApiKeyModalOpen: false,
    selectedPlanForApiKey: null,

    setDefaultPlan,
    selectActivePlan: setDefaultPlan,

    resetPlanApiKey: async (planId) => {
      const current = get().sessionCheck();
      let key: string | undefined;
      try {
        const reply = await SubscriptionService.resetSubscriptionKey(planId);
        key = typeof reply.new_api_key === 'string' && reply.new_api_key.trim() !== '' ? reply.new_api_key : undefined;
      } catch (error) {
        if (!current()) return null;
        showAlert(tNow('cockpit.alerts.resetKeyFailed', { error: error instanceof Error && error.message ? error.message : 'Unknown' }));
        return null;
      }
      if (!key || !current()) return null;
      set((s) => ({ plans: s.plans.map((plan) => (plan.id === planId ? { ...plan, apiKey: key } : plan)) }));
      // The local gateway routes to the default plan only, so only its key follows.
      if (get().defaultPlanId === planId) get().setGatewayKey(key);
      return key;
    },

    dismissExpiredPlan: (planId) => set((s) => ({ plans: s.plans.filter((plan) => plan.id !== planId) })),

    openApiKeyModal: (planId) => set({ isApiKeyModalOpen: true, selectedPlanForApiKey: planId ?? get().plans[0]?.id ?? null }),
    closeApiKeyModal: () => set({ isApiKeyModalOpen: false }),

    countdownsAsOf: Date.now(),
    countdownClock: createCountdownClock(),

    tickCountdowns: (seconds = 1) => {
      const before = get().plans;
      const countdownsAsOf = get().countdownsAsOf + seconds * 1000;
      if (!before.some((plan) => tickingSeconds(plan) > 0)) {
        set({ countdownsAsOf });
        return;
      }
      const plans = before.map((plan) => tickPlan(plan, seconds));
      set({ plans, countdownsAsOf });
      const reachedZero = plans.some((plan, index) => plan !== before[index] && plan.resetCountdownSeconds === 0);
      if (reachedZero && AuthService.isAuthenticated()) void get().loadUserSubscriptions(undefined, true);
    },
  };
};
