// The plan store: category tabs over the plan list, one card per plan, and the redeem box.
// Choosing a plan replaces the list with its checkout page until the user goes back.
import { useState } from 'react';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';
import { plansOfTab, storeTabs, TAB_LABEL, type StoreTab } from '../utils/store-view';
import { CheckoutPage } from './checkout-page';
import { PlanCard } from './plan-card';
import { RedeemBox } from './redeem-box';

export function StoreScreen() {
  const { t } = useI18n();
  const plans = useAppStore((s) => s.storePlans);
  const [tab, setTab] = useState<StoreTab>('all');
  const [checkoutId, setCheckoutId] = useState<string | null>(null);
  const checkoutPlan = checkoutId ? plans.find((plan) => plan.id === checkoutId) : undefined;

  if (checkoutPlan) return <CheckoutPage plan={checkoutPlan} onBack={() => setCheckoutId(null)} />;

  const tabs = storeTabs(plans);
  const shownTab = tabs.includes(tab) ? tab : 'all';
  return (
    <div className="mx-auto max-w-6xl space-y-5 p-6" data-testid="store-screen">
      <h1 className="text-xl font-semibold tracking-tight">{t('cockpit.shop.title')}</h1>
      <div className="flex flex-wrap gap-2" role="tablist">
        {tabs.map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={id === shownTab}
            onClick={() => setTab(id)}
            data-testid={`store-tab-${id}`}
            className={cn(
              'rounded-full border px-4 py-1.5 text-sm font-medium transition-colors',
              id === shownTab ? 'border-primary bg-primary text-primary-foreground' : 'bg-card text-muted-foreground hover:bg-muted',
            )}
          >
            {t(TAB_LABEL[id])}
            {id === 'all' ? ` (${plans.length})` : ''}
          </button>
        ))}
      </div>
      <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3" data-testid="store-plan-grid">
        {plansOfTab(plans, shownTab).map((plan) => (
          <PlanCard key={plan.id} plan={plan} onSubscribe={() => setCheckoutId(plan.id)} />
        ))}
      </div>
      <RedeemBox />
    </div>
  );
}
