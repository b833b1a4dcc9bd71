// Checkout of one plan: the order, the payment methods (code and wallet balance; the online
// methods are shown but not open), the pay button and, once bought, the success view.
import { useState } from 'react';
import { ArrowLeft, CreditCard, KeyRound, Loader2, Wallet } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { Input } from '@/components/ui/input';
import type { TranslationKey } from '@/i18n/translate';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { checkoutPrice, useAppStore, type PurchaseMethod } from '@/stores/app-store';
import { useCnyRate } from '../hooks/use-cny-rate';
import type { StorePlan } from '../utils/store-plan-catalogue';
import { planTexts } from '../utils/store-view';
import { CheckoutSuccess } from './checkout-success';

/** The short pause before paying, so the busy state is seen even when the service is fast. */
export const PAY_DELAY_MS = 600;

const CLOSED_METHODS: { id: string; label: TranslationKey }[] = [
  { id: 'wechat', label: 'cockpit.checkout.wechatPay' },
  { id: 'alipay', label: 'cockpit.checkout.alipay' },
  { id: 'card', label: 'cockpit.checkout.creditCard' },
];

const OPEN_METHODS: { id: PurchaseMethod; label: TranslationKey; icon: typeof Wallet }[] = [
  { id: 'redeem', label: 'cockpit.checkout.redeemCode', icon: KeyRound },
  { id: 'balance', label: 'cockpit.checkout.walletBalance', icon: Wallet },
];

export function CheckoutPage({ plan, onBack }: { plan: StorePlan; onBack: () => void }) {
  const { t, locale } = useI18n();
  const balance = useAppStore((s) => s.user.balance);
  const purchasePlan = useAppStore((s) => s.purchasePlan);
  const cnyRate = useCnyRate();
  const [method, setMethod] = useState<PurchaseMethod>('redeem');
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [paid, setPaid] = useState<PurchaseMethod | null>(null);

  const texts = planTexts(plan, locale);
  const price = checkoutPrice(plan);
  const priceText = price.toFixed(2);
  const tooLow = balance < price;

  if (paid) return <CheckoutSuccess planName={texts.name} method={paid} price={priceText} />;

  const pay = async () => {
    setBusy(true);
    try {
      await new Promise((resolve) => setTimeout(resolve, PAY_DELAY_MS));
      if (await purchasePlan(plan.id, method, code)) setPaid(method);
    } finally {
      setBusy(false);
    }
  };

  const disabled = busy || (method === 'balance' && tooLow) || (method === 'redeem' && !code.trim());
  const row = (label: TranslationKey, value: string, testId?: string) => (
    <div className="flex justify-between gap-4 py-1 text-sm">
      <span className="text-muted-foreground">{t(label)}</span>
      <span className="font-medium" data-testid={testId}>
        {value}
      </span>
    </div>
  );

  return (
    <div className="mx-auto max-w-4xl space-y-4 p-6" data-testid="checkout-page">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <Button variant="ghost" size="sm" onClick={onBack} data-testid="checkout-back">
          <ArrowLeft className="h-4 w-4" aria-hidden />
          {t('cockpit.checkout.backToShop')}
        </Button>
        <span className="text-xs text-muted-foreground">{t('cockpit.checkout.bannerNotice')}</span>
      </div>

      <Card className="p-5" data-testid="checkout-order">
        <h2 className="text-sm font-semibold text-muted-foreground">{t('cockpit.checkout.orderInfo')}</h2>
        <h3 className="mt-2 text-lg font-semibold">{texts.name}</h3>
        <p className="mt-1 text-sm text-muted-foreground">{texts.desc}</p>
        <div className="mt-3 divide-y">
          {row('cockpit.checkout.planPeriod', texts.period)}
          {row('cockpit.checkout.usdBase', t('cockpit.checkout.currencyUnit'))}
          {row('cockpit.checkout.routingLane', t('cockpit.checkout.routingLaneVal'))}
          {row('cockpit.checkout.baseUsd', method === 'redeem' ? '$0.00' : `$${priceText}`, 'checkout-base-usd')}
        </div>
      </Card>

      <Card className="space-y-4 p-5">
        <h2 className="text-sm font-semibold">{t('cockpit.checkout.selectMethod')}</h2>
        <p className="rounded-md bg-warning/10 px-3 py-2 text-xs text-warning">{t('cockpit.checkout.onlinePayPendingTip')}</p>
        <div className="grid grid-cols-2 gap-2 md:grid-cols-5">
          {OPEN_METHODS.map(({ id, label, icon: Icon }) => (
            <button
              key={id}
              type="button"
              aria-pressed={method === id}
              onClick={() => setMethod(id)}
              data-testid={`pay-method-${id}`}
              className={cn(
                'flex h-16 flex-col items-center justify-center gap-1 rounded-lg border text-sm font-medium transition-colors',
                method === id ? 'border-primary bg-primary/10 text-primary' : 'bg-card hover:bg-muted',
              )}
            >
              <Icon className="h-4 w-4" aria-hidden />
              {t(label)}
            </button>
          ))}
          {CLOSED_METHODS.map(({ id, label }) => (
            <button
              key={id}
              type="button"
              disabled
              data-testid={`pay-method-${id}`}
              className="relative flex h-16 cursor-not-allowed flex-col items-center justify-center gap-0.5 rounded-lg border bg-muted/40 text-sm text-muted-foreground opacity-70"
            >
              <CreditCard className="h-4 w-4" aria-hidden />
              {t(label)}
              <span className="text-[10px]">≈ ¥{(price * cnyRate).toFixed(2)}</span>
              <Badge className="absolute -top-2 right-1">{t('cockpit.checkout.onlinePayDisabledBadge')}</Badge>
            </button>
          ))}
        </div>

        {method === 'balance' ? (
          <div className="rounded-lg border p-4" data-testid="wallet-panel">
            {row('cockpit.checkout.currentWalletBalance', `$${balance.toFixed(2)}`, 'checkout-balance')}
            {row('cockpit.checkout.orderAmountToDeduct', `- $${priceText}`)}
            {row('cockpit.checkout.balanceAfterDeduct', `$${(tooLow ? balance : balance - price).toFixed(2)}`)}
            {tooLow ? (
              <p className="mt-2 text-xs font-medium text-destructive" data-testid="insufficient-warning">
                {t('cockpit.checkout.insufficientBalanceWarn')}
              </p>
            ) : null}
          </div>
        ) : (
          <div className="space-y-2 rounded-lg border p-4" data-testid="code-panel">
            <label className="text-sm font-medium" htmlFor="checkout-code">
              {t('cockpit.checkout.inputRedeemCode')}
            </label>
            <Input
              id="checkout-code"
              value={code}
              onChange={(event) => setCode(event.target.value.toUpperCase())}
              autoComplete="off"
              spellCheck={false}
              className="font-mono tracking-wider"
              data-testid="checkout-code"
            />
            <p className="text-xs text-muted-foreground">{t('cockpit.checkout.redeemDesc')}</p>
          </div>
        )}

        <Button size="lg" className="w-full" disabled={disabled} onClick={() => void pay()} data-testid="checkout-pay">
          {busy ? <Loader2 className="h-4 w-4 animate-spin" aria-hidden /> : null}
          {busy
            ? t('cockpit.checkout.processingHandshake')
            : method === 'redeem'
              ? t('cockpit.checkout.btnRedeemFree')
              : t('cockpit.checkout.btnConfirmBalance', { price: priceText })}
        </Button>
      </Card>
    </div>
  );
}
