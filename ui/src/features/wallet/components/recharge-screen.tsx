// Topping up the wallet: presets or a custom amount with its bonus, the payment methods (only
// the prepaid code can be used; the online ones are shown as not yet available, with their
// local-currency figure), the code input and, after a top-up, what reached the wallet.
import { useEffect, useState } from 'react';
import { ArrowLeft, CheckCircle2, CreditCard, Loader2, Ticket } from 'lucide-react';
import { getExchangeRates, PRESET_RATES, rateOf } from '@/api/exchange-rates';
import type { ExchangeRate } from '@/api/wallet-api';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { Input } from '@/components/ui/input';
import { useI18n } from '@/i18n/use-i18n';
import type { TranslationKey } from '@/i18n/translate';
import { cn } from '@/lib/cn';
import { formatUsd } from '@/lib/money';
import { useAppStore } from '@/stores/app-store';
import { cleanAmountInput, effectiveAmount, INITIAL_PRESET, RECHARGE_PRESETS } from '../utils/recharge-presets';

const ONLINE_METHODS: readonly { key: TranslationKey; currency: string | null }[] = [
  { key: 'cockpit.walletRecharge.wechatPay', currency: 'CNY' },
  { key: 'cockpit.walletRecharge.alipay', currency: 'CNY' },
  { key: 'cockpit.walletRecharge.creditCard', currency: null },
];

function SuccessView({ credited, balance }: { credited: number; balance: number }) {
  const { t } = useI18n();
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  return (
    <Card className="mx-auto max-w-xl space-y-4 p-8 text-center" data-testid="recharge-success">
      <CheckCircle2 className="mx-auto h-12 w-12 text-success" />
      <h2 className="text-xl font-semibold">{t('cockpit.walletRecharge.successTitle')}</h2>
      <p className="text-sm text-muted-foreground">{t('cockpit.walletRecharge.successDesc', { amount: formatUsd(credited), bonus: '' })}</p>
      <dl className="space-y-2 rounded-lg border bg-muted/40 p-4 text-left text-sm">
        <div className="flex justify-between">
          <dt className="text-muted-foreground">{t('cockpit.walletRecharge.creditedAmount')}</dt>
          <dd className="font-medium tabular-nums" data-testid="recharge-credited">
            ${formatUsd(credited)}
          </dd>
        </div>
        <div className="flex justify-between">
          <dt className="text-muted-foreground">{t('cockpit.walletRecharge.accountBalanceNow')}</dt>
          <dd className="font-medium tabular-nums" data-testid="recharge-balance-now">
            ${formatUsd(balance)}
          </dd>
        </div>
        <div className="flex justify-between">
          <dt className="text-muted-foreground">{t('cockpit.walletRecharge.rechargeMethod')}</dt>
          <dd className="font-medium">{t('cockpit.walletRecharge.redeemCard')}</dd>
        </div>
      </dl>
      <div className="flex justify-center gap-2">
        <Button onClick={() => setActiveTab('shop')}>{t('cockpit.walletRecharge.gotoShop')}</Button>
        <Button variant="outline" onClick={() => setActiveTab('transactions')}>
          {t('cockpit.walletRecharge.viewTransactions')}
        </Button>
      </div>
    </Card>
  );
}

export function RechargeScreen() {
  const { t } = useI18n();
  const user = useAppStore((s) => s.user);
  const rechargeCode = useAppStore((s) => s.rechargeCode);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const [preset, setPreset] = useState(INITIAL_PRESET);
  const [custom, setCustom] = useState('');
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  // What the code put into the wallet, as the service reported it at redeem time: a later
  // refresh of the balance does not change it, nor does the amount picked on the screen.
  const [credited, setCredited] = useState<number | null>(null);
  const [rates, setRates] = useState<readonly ExchangeRate[]>(PRESET_RATES);

  useEffect(() => {
    let live = true;
    void getExchangeRates().then((list) => live && setRates(list));
    return () => {
      live = false;
    };
  }, []);

  const { amount, bonus } = effectiveAmount(preset, custom);
  const cny = rateOf(rates, 'CNY');

  const submit = async () => {
    setBusy(true);
    try {
      const outcome = await rechargeCode(code.trim());
      if (outcome) {
        setCredited(outcome.creditedUsd);
        setCode('');
      }
    } finally {
      setBusy(false);
    }
  };

  if (credited !== null) {
    return (
      <div className="p-6" data-testid="recharge-screen">
        <SuccessView credited={credited} balance={user.balance} />
      </div>
    );
  }

  return (
    <div className="mx-auto max-w-6xl space-y-5 p-6 pb-24" data-testid="recharge-screen">
      <div className="flex items-center gap-3">
        <Button size="sm" variant="ghost" onClick={() => setActiveTab('transactions')}>
          <ArrowLeft className="h-4 w-4" />
          {t('cockpit.walletRecharge.back')}
        </Button>
        <p className="rounded-full bg-accent px-3 py-1 text-xs text-accent-foreground">{t('cockpit.walletRecharge.subtitleBanner')}</p>
      </div>
      <div className="grid gap-5 lg:grid-cols-[3fr_2fr]">
        <Card className="space-y-5 p-6">
          <div className="rounded-lg bg-gradient-to-r from-primary/90 to-primary p-5 text-primary-foreground">
            <p className="text-xs opacity-80">{t('cockpit.walletRecharge.currentBalance')}</p>
            <p className="mt-1 text-3xl font-semibold tabular-nums" data-testid="recharge-balance">
              ${formatUsd(user.balance)} <span className="text-sm font-normal">USD</span>
            </p>
            <p className="mt-1 text-xs opacity-80">
              {t('cockpit.walletRecharge.accountLabel')} {user.email}
            </p>
          </div>
          <div>
            <h3 className="text-sm font-semibold">{t('cockpit.walletRecharge.selectAmountTitle')}</h3>
            <p className="text-xs text-muted-foreground">{t('cockpit.walletRecharge.perpetualHint')}</p>
            <div className="mt-3 grid grid-cols-3 gap-3">
              {RECHARGE_PRESETS.map((item) => {
                const selected = custom === '' && preset === item.amount;
                return (
                  <button
                    key={item.amount}
                    type="button"
                    data-testid={`preset-${item.amount}`}
                    aria-pressed={selected}
                    onClick={() => {
                      setPreset(item.amount);
                      setCustom('');
                    }}
                    className={cn('relative rounded-lg border p-3 text-left transition-colors', selected ? 'border-primary bg-accent' : 'hover:bg-muted')}
                  >
                    {item.hot && <span className="absolute -top-2 right-2 rounded-full bg-destructive px-1.5 text-[10px] font-semibold text-destructive-foreground">{t('cockpit.walletRecharge.bonusTag', { bonus: item.bonus })}</span>}
                    <p className="text-lg font-semibold tabular-nums">${item.amount}</p>
                    <p className="text-xs text-muted-foreground">{t(item.label)}</p>
                    {item.bonus > 0 && <p className="text-xs text-success">{t('cockpit.walletRecharge.plusBonus', { bonus: item.bonus })}</p>}
                  </button>
                );
              })}
            </div>
          </div>
          <label className="block space-y-1.5 text-sm font-medium">
            <span>{t('cockpit.walletRecharge.orCustom')}</span>
            <Input inputMode="decimal" value={custom} onChange={(event) => setCustom(cleanAmountInput(event.target.value))} placeholder={t('cockpit.walletRecharge.customPlaceholder')} data-testid="recharge-custom" />
          </label>
          <dl className="space-y-1.5 rounded-lg border bg-muted/40 p-4 text-sm">
            <div className="flex justify-between">
              <dt className="text-muted-foreground">{t('cockpit.walletRecharge.actualPrincipal')}</dt>
              <dd className="tabular-nums" data-testid="recharge-principal">
                ${formatUsd(amount)}
              </dd>
            </div>
            {bonus > 0 && (
              <div className="flex justify-between">
                <dt className="text-muted-foreground">{t('cockpit.walletRecharge.promoBonus')}</dt>
                <dd className="tabular-nums text-success">+${formatUsd(bonus)}</dd>
              </div>
            )}
            <div className="flex justify-between font-medium">
              <dt>{t('cockpit.walletRecharge.balanceAfter')}</dt>
              <dd className="tabular-nums" data-testid="recharge-after">
                ${formatUsd(user.balance + amount + bonus)}
              </dd>
            </div>
          </dl>
        </Card>
        <Card className="space-y-4 p-6">
          <div className="flex items-center justify-between">
            <h3 className="text-sm font-semibold">{t('cockpit.walletRecharge.selectMethodTitle')}</h3>
            <span className="text-xs text-muted-foreground">
              {t('cockpit.walletRecharge.baseRecharge')} ${formatUsd(amount)}
            </span>
          </div>
          <p className="rounded-md bg-warning/15 p-2.5 text-xs text-warning">{t('cockpit.walletRecharge.onlinePayPendingTip')}</p>
          <div className="grid grid-cols-2 gap-2">
            <button type="button" aria-pressed className="flex items-center gap-2 rounded-lg border border-primary bg-accent p-3 text-left text-sm">
              <Ticket className="h-4 w-4 text-primary" />
              {t('cockpit.walletRecharge.methodRedeem')}
            </button>
            {ONLINE_METHODS.map((method) => (
              <button key={method.key} type="button" disabled className="flex cursor-not-allowed flex-col items-start gap-0.5 rounded-lg border p-3 text-left text-sm opacity-60">
                <span className="flex items-center gap-2">
                  <CreditCard className="h-4 w-4" />
                  {t(method.key)}
                </span>
                <span className="text-[11px] text-muted-foreground">
                  {method.currency ? `≈ ¥${formatUsd(amount * cny)} · ` : ''}
                  {t('cockpit.walletRecharge.onlinePayDisabledBadge')}
                </span>
              </button>
            ))}
          </div>
          <form
            className="space-y-2"
            onSubmit={(event) => {
              event.preventDefault();
              void submit();
            }}
          >
            <label className="block space-y-1.5 text-sm font-medium">
              <span>{t('cockpit.walletRecharge.redeemInputLabel')}</span>
              <Input value={code} onChange={(event) => setCode(event.target.value.toUpperCase())} className="font-mono" data-testid="recharge-code" />
            </label>
            <p className="text-xs text-muted-foreground">{t('cockpit.walletRecharge.redeemHint')}</p>
            <Button type="submit" className="w-full" disabled={busy || code.trim() === ''} data-testid="recharge-submit">
              {busy && <Loader2 className="h-4 w-4 animate-spin" />}
              {busy ? t('cockpit.walletRecharge.processing') : t('cockpit.walletRecharge.btnRedeem')}
            </Button>
          </form>
        </Card>
      </div>
    </div>
  );
}
