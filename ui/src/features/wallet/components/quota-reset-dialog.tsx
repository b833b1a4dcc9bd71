// Refilling one quota window of a plan from the wallet: the missing share, its price, the
// balance before and after; refused up front when the wallet cannot pay.
import { useEffect, useRef, useState } from 'react';
import { Loader2, Zap } from 'lucide-react';
import type { QuotaType } from '@/api/subscription-service';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { useI18n } from '@/i18n/use-i18n';
import type { TranslationKey } from '@/i18n/translate';
import { showAlert } from '@/lib/alert';
import { formatUsd } from '@/lib/money';
import { quoteRefill } from '@/lib/quota-math';
import { useAppStore } from '@/stores/app-store';
import type { PlanRecord } from '@/types/account';
import { DialogHeading } from './dialog-heading';

export const RESET_CLOSE_DELAY_MS = 900;

const LABELS: Record<QuotaType, TranslationKey> = {
  '5h': 'cockpit.resetQuota.options.quota5h.label',
  week: 'cockpit.resetQuota.options.quotaWeek.label',
  month: 'cockpit.resetQuota.options.quotaMonth.label',
};

/** The share of the window still available, unrounded (a missing weekly or monthly window is full). */
export function availableShare(plan: PlanRecord | undefined, type: QuotaType): number {
  if (type === '5h') return plan?.sliding5hQuota?.percent ?? 100;
  if (type === 'week') return plan?.weeklyQuota?.percent ?? 100;
  return plan?.monthlyQuota?.percent ?? 100;
}

export function QuotaResetDialog({ planId, quotaType, onClose }: { planId: string; quotaType: QuotaType; onClose: () => void }) {
  const { t } = useI18n();
  const plan = useAppStore((s) => s.plans.find((p) => p.id === planId));
  const balance = useAppStore((s) => s.user.balance);
  const resetPlanQuota = useAppStore((s) => s.resetPlanQuota);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  // The quote the user saw is the one confirmed, even if a reload changes the window meanwhile.
  const [frozen, setFrozen] = useState<ReturnType<typeof quoteRefill> | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const quote = frozen ?? quoteRefill(availableShare(plan, quotaType), quotaType, balance);
  const label = t(LABELS[quotaType]);

  const confirm = async () => {
    setBusy(true);
    setFrozen(quote);
    const result = await resetPlanQuota(planId, quotaType, quote.cost);
    setBusy(false);
    if (result.success) {
      setMessage(result.message);
      timer.current = setTimeout(onClose, RESET_CLOSE_DELAY_MS);
    } else {
      setFrozen(null);
      // A refill whose reply came after a sign-out reports nothing to the next session.
      if (result.message) showAlert(result.message);
    }
  };

  const rows: [TranslationKey, string, string][] = [
    ['cockpit.resetQuota.quotaUsage', t('cockpit.resetQuota.availableWithDeficit', { available: quote.available, deficit: quote.deficit }), 'reset-usage'],
    ['cockpit.resetQuota.deductByRatio', `- $${formatUsd(quote.cost)}`, 'reset-cost'],
    ['cockpit.resetQuota.currentBalance', `$${formatUsd(balance)}`, 'reset-balance'],
    ['cockpit.resetQuota.balanceAfter', `$${formatUsd(quote.balanceAfter)}`, 'reset-after'],
  ];

  return (
    <Dialog open onClose={onClose} testId="quota-reset-dialog" closeLabel={t('common.close')}>
      <div className="space-y-4 p-6">
        <DialogHeading icon={Zap} title={t('cockpit.resetQuota.title', { label })} />
        <p className="text-sm text-muted-foreground">{t('cockpit.resetQuota.subtitle', { planName: plan?.planName ?? '', label })}</p>
        <dl className="space-y-2 rounded-lg border bg-muted/40 p-4 text-sm">
          {rows.map(([key, value, testId]) => (
            <div key={key} className="flex justify-between gap-3">
              <dt className="text-muted-foreground">{t(key)}</dt>
              <dd className="font-medium tabular-nums" data-testid={testId}>
                {value}
              </dd>
            </div>
          ))}
        </dl>
        {!quote.payable && (
          <div className="flex items-center justify-between rounded-md bg-destructive/12 p-3 text-sm text-destructive" data-testid="reset-insufficient">
            <span>{t('cockpit.resetQuota.insufficientAlert')}</span>
            <Button
              variant="link"
              size="sm"
              className="h-auto"
              onClick={() => {
                onClose();
                setActiveTab('transactions');
              }}
            >
              {t('cockpit.resetQuota.goRecharge')}
            </Button>
          </div>
        )}
        {message && (
          <p className="rounded-md bg-success/12 p-3 text-sm text-success" data-testid="reset-result">
            {message}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            {t('cockpit.resetQuota.cancel')}
          </Button>
          <Button disabled={busy || !quote.payable || message !== null} data-testid="reset-confirm" onClick={() => void confirm()}>
            {busy && <Loader2 className="h-4 w-4 animate-spin" />}
            {busy ? t('cockpit.resetQuota.processing') : t('cockpit.resetQuota.confirmReset', { cost: formatUsd(quote.cost) })}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
