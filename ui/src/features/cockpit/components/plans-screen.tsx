// The plans tab, the product's home: loading, signed out, no plans, or the chips and the card
// of the shown plan (first plan unless one was chosen; back to the first when it disappears).
import { useState } from 'react';
import { Gift, Loader2, LogIn, RefreshCw, ShoppingBag } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { useI18n } from '@/i18n/use-i18n';
import type { TranslationKey } from '@/i18n/translate';
import { useAppStore } from '@/stores/app-store';
import type { PlanRecord } from '@/types/account';
import { useMinBusy } from '../hooks/use-min-busy';
import { PlanCard } from './plan-card';
import { PlanChips } from './plan-chips';

const PERIOD_TAG: Record<PlanRecord['periodType'], TranslationKey> = {
  day: 'cockpit.plans.dayPass',
  week: 'cockpit.plans.weekPass',
  month: 'cockpit.plans.monthPass',
  addon: 'cockpit.plans.monthPass',
};

function Notice({ title, desc, children, testId }: { title: string; desc?: string; children?: React.ReactNode; testId: string }) {
  return (
    <Card className="flex flex-col items-center gap-3 px-6 py-14 text-center" data-testid={testId}>
      <h2 className="text-lg font-semibold">{title}</h2>
      {desc && <p className="max-w-xl text-sm text-muted-foreground">{desc}</p>}
      {children && <div className="mt-2 flex flex-wrap justify-center gap-2">{children}</div>}
    </Card>
  );
}

export function PlansScreen() {
  const { t } = useI18n();
  const user = useAppStore((s) => s.user);
  const plans = useAppStore((s) => s.plans);
  const isLoading = useAppStore((s) => s.isLoadingPlans);
  const defaultPlanId = useAppStore((s) => s.defaultPlanId);
  const loadUserSubscriptions = useAppStore((s) => s.loadUserSubscriptions);
  const setDefaultPlan = useAppStore((s) => s.setDefaultPlan);
  const setActiveModal = useAppStore((s) => s.setActiveModal);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const openWalletDialog = useAppStore((s) => s.openWalletDialog);
  const refresh = useMinBusy(() => loadUserSubscriptions());
  const [chosenId, setChosenId] = useState<string | null>(null);

  const shown = plans.find((plan) => plan.id === chosenId) ?? plans[0];
  const choose = (planId: string) => {
    setChosenId(planId);
    setDefaultPlan(planId);
  };

  let body: React.ReactNode;
  // The loading notice stands in for the card only on a first load: a refresh keeps the card.
  if (isLoading && plans.length === 0) {
    body = (
      <Notice testId="plans-loading" title={t('cockpit.plans.pullingSubscriptions')}>
        <Loader2 className="h-5 w-5 animate-spin text-primary" />
      </Notice>
    );
  } else if (!user.isLoggedIn) {
    body = (
      <Notice testId="plans-signed-out" title={t('cockpit.plans.loginFirstTitle')} desc={t('cockpit.plans.loginFirstDesc')}>
        <Button onClick={() => setActiveModal('auth')} data-testid="plans-sign-in">
          <LogIn className="h-4 w-4" />
          {t('cockpit.plans.loginOrRegister')}
        </Button>
      </Notice>
    );
  } else if (!shown) {
    body = (
      <Notice testId="plans-empty" title={t('cockpit.plans.emptyPlansTitle')} desc={t('cockpit.plans.emptyPlansDesc', { email: user.email })}>
        <Button onClick={() => setActiveTab('shop')}>
          <ShoppingBag className="h-4 w-4" />
          {t('cockpit.plans.shopPortalBtn')}
        </Button>
        <Button variant="outline" data-testid="plans-redeem" onClick={() => openWalletDialog({ kind: 'redeem' })}>
          <Gift className="h-4 w-4" />
          {t('cockpit.plans.redeemBtn')}
        </Button>
      </Notice>
    );
  } else {
    body = (
      <>
        {plans.length > 1 && <PlanChips plans={plans} shownId={shown.id} defaultPlanId={defaultPlanId} onChoose={choose} />}
        <PlanCard key={shown.id} plan={shown} />
      </>
    );
  }

  return (
    <div className="mx-auto max-w-5xl space-y-5 p-6 pb-24" data-testid="plans-screen">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-3">
          <h1 className="text-xl font-semibold tracking-tight">{t('cockpit.plans.title')}</h1>
          {shown && <Badge tone="primary">{t(PERIOD_TAG[shown.periodType])}</Badge>}
        </div>
        <div className="flex items-center gap-2">
          {user.isLoggedIn && (
            <Button size="sm" variant="outline" data-testid="plans-redeem-header" onClick={() => openWalletDialog({ kind: 'redeem' })}>
              <Gift className="h-3.5 w-3.5" />
              {t('cockpit.plans.redeemBtn')}
            </Button>
          )}
          <Button size="sm" variant="outline" title={t('cockpit.plans.refreshTooltip')} disabled={refresh.busy} data-testid="plans-refresh" onClick={() => void refresh.run()}>
            <RefreshCw className={refresh.busy ? 'h-3.5 w-3.5 animate-spin' : 'h-3.5 w-3.5'} />
            {t('cockpit.plans.refresh')}
          </Button>
        </div>
      </div>
      {body}
    </div>
  );
}
