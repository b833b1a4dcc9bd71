// The view after a plan was bought: what was bought and how, with links to the plans and the
// transactions; it returns to the plans tab by itself after a few seconds.
import { useEffect } from 'react';
import { CheckCircle2 } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import type { TranslationKey } from '@/i18n/translate';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore, type PurchaseMethod } from '@/stores/app-store';

export const SUCCESS_RETURN_MS = 6_000;

export function CheckoutSuccess({ planName, method, price }: { planName: string; method: PurchaseMethod; price: string }) {
  const { t } = useI18n();
  const setActiveTab = useAppStore((s) => s.setActiveTab);

  useEffect(() => {
    const timer = setTimeout(() => setActiveTab('plans'), SUCCESS_RETURN_MS);
    return () => clearTimeout(timer);
  }, [setActiveTab]);

  const rows: [TranslationKey, string][] = [
    ['cockpit.checkout.orderedPlan', planName],
    ['cockpit.checkout.baseUsdAmount', method === 'redeem' ? t('cockpit.checkout.redeemedFree') : `$${price} USD`],
    ['cockpit.checkout.payChannel', t(method === 'redeem' ? 'cockpit.checkout.channelRedeem' : 'cockpit.checkout.channelBalance')],
    ['cockpit.checkout.statusLabel', t('cockpit.checkout.statusEffective')],
  ];
  return (
    <div className="mx-auto max-w-xl p-6" data-testid="checkout-success">
      <Card className="p-6 text-center">
        <CheckCircle2 className="mx-auto h-12 w-12 text-success" aria-hidden />
        <h2 className="mt-3 text-lg font-semibold">{t('cockpit.checkout.successTitle')}</h2>
        <p className="mt-1 text-sm text-muted-foreground">{t('cockpit.checkout.successDesc', { planName })}</p>
        <div className="mt-4 divide-y rounded-lg border px-4 text-left">
          {rows.map(([label, value]) => (
            <div key={label} className="flex justify-between gap-4 py-2 text-sm">
              <span className="text-muted-foreground">{t(label)}</span>
              <span className="font-medium">{value}</span>
            </div>
          ))}
        </div>
        <div className="mt-5 flex flex-wrap justify-center gap-2">
          <Button onClick={() => setActiveTab('plans')} data-testid="success-view-plans">
            {t('cockpit.checkout.viewMyPlans')}
          </Button>
          <Button variant="outline" onClick={() => setActiveTab('transactions')}>
            {t('cockpit.checkout.viewTransactions')}
          </Button>
        </div>
      </Card>
    </div>
  );
}
