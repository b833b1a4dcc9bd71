// The store's box for redeeming a prepaid code directly; a redeemed code leads to the plans.
import { useState } from 'react';
import { Gift } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { Input } from '@/components/ui/input';
import { useI18n } from '@/i18n/use-i18n';
import { showAlert } from '@/lib/alert';
import { useAppStore } from '@/stores/app-store';

export function RedeemBox() {
  const { t } = useI18n();
  const rechargeCode = useAppStore((s) => s.rechargeCode);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = async () => {
    setBusy(true);
    try {
      if (!(await rechargeCode(code))) return;
      showAlert(t('cockpit.shop.redeemSuccessAlert'));
      setCode('');
      setActiveTab('plans');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Card className="flex flex-col gap-4 p-5 md:flex-row md:items-center" data-testid="store-redeem">
      <div className="flex flex-1 items-start gap-3">
        <Gift className="mt-0.5 h-5 w-5 shrink-0 text-primary" aria-hidden />
        <div>
          <h2 className="text-sm font-semibold">{t('cockpit.shop.haveRedeemTitle')}</h2>
          <p className="mt-1 text-xs text-muted-foreground">{t('cockpit.shop.haveRedeemDesc')}</p>
        </div>
      </div>
      <form
        className="flex w-full gap-2 md:w-auto"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <Input
          value={code}
          onChange={(event) => setCode(event.target.value)}
          placeholder={t('cockpit.shop.cdKeyPlaceholder')}
          className="font-mono md:w-72"
          autoComplete="off"
          spellCheck={false}
          data-testid="store-redeem-input"
        />
        <Button type="submit" disabled={busy || !code.trim()} data-testid="store-redeem-submit">
          {busy ? t('cockpit.shop.redeeming') : t('cockpit.shop.redeemSubmit')}
        </Button>
      </form>
    </Card>
  );
}
