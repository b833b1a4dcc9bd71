// Renewing a plan with a renewal code. The plan keeps its key; the result (days added and the
// new expiry) or the service's refusal is shown inside the dialog.
import { useState } from 'react';
import { CalendarPlus, Loader2 } from 'lucide-react';
import { SubscriptionService } from '@/api/subscription-service';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';
import { localDateTime } from '@/i18n/format-date';
import { useI18n } from '@/i18n/use-i18n';
import { finiteNumber } from '@/lib/money';
import { useAppStore } from '@/stores/app-store';
import { DialogHeading } from './dialog-heading';

const two = (n: number) => String(n).padStart(2, '0');

function numericDateTime(iso: unknown): string {
  const at = typeof iso === 'string' ? new Date(iso) : null;
  if (!at || Number.isNaN(at.getTime())) return '-';
  return `${at.getFullYear()}/${two(at.getMonth() + 1)}/${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

export function RenewDialog({ planId, onClose }: { planId: string; onClose: () => void }) {
  const { t, locale } = useI18n();
  const plan = useAppStore((s) => s.plans.find((p) => p.id === planId));
  const loadUserSubscriptions = useAppStore((s) => s.loadUserSubscriptions);
  const fetchTransactions = useAppStore((s) => s.fetchTransactions);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<{ days: number; expires: string; expiresAt: unknown } | null>(null);
  const [error, setError] = useState('');

  const submit = async () => {
    setBusy(true);
    setError('');
    try {
      const reply = await SubscriptionService.renewSubscription(planId, code.trim());
      setResult({ days: finiteNumber(reply.added_days) ?? 0, expires: numericDateTime(reply.new_expires_at), expiresAt: reply.new_expires_at });
      setCode('');
      void loadUserSubscriptions();
      void fetchTransactions();
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : t('cockpit.renew.invalid'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={onClose} testId="renew-dialog" closeLabel={t('common.close')}>
      <form
        className="space-y-4 p-6"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <DialogHeading icon={CalendarPlus} title={t('cockpit.renew.title')} subtitle={t('cockpit.renew.subtitle')} />
        <div className="space-y-1 rounded-lg border bg-muted/40 p-3 text-sm">
          <p className="flex items-center justify-between gap-2">
            <span className="font-medium">{plan?.planName ?? planId}</span>
            <span className={plan?.isExpired ? 'text-destructive' : 'text-success'}>{plan?.isExpired ? t('cockpit.renew.stateExpired') : t('cockpit.renew.stateActive')}</span>
          </p>
          <p className="text-muted-foreground" data-testid="renew-current-expiry">
            {t('cockpit.renew.currentExpiry', { date: plan?.expireTimeFormatted ? localDateTime(plan.rawExpireTimeFormatted, locale, plan.expireTimeFormatted) : t('cockpit.renew.notSet') })}
          </p>
          <p className="text-xs text-muted-foreground">{t('cockpit.renew.keyKept')}</p>
        </div>
        {result && (
          <div className="space-y-1 rounded-md bg-success/12 p-3 text-sm text-success" data-testid="renew-result">
            <p className="font-medium">{t('cockpit.renew.success', { days: result.days })}</p>
            <p>{t('cockpit.renew.newExpiry', { date: localDateTime(typeof result.expiresAt === 'string' ? result.expiresAt : undefined, locale, result.expires) })}</p>
            <Button
              variant="link"
              size="sm"
              className="h-auto"
              onClick={() => {
                setResult(null);
                setError('');
                setCode('');
              }}
            >
              {t('cockpit.renew.again')}
            </Button>
          </div>
        )}
        {error && (
          <p className="rounded-md bg-destructive/12 p-3 text-sm text-destructive" data-testid="renew-error">
            {error}
          </p>
        )}
        <label className="block space-y-1.5 text-sm font-medium">
          <span className="flex justify-between">
            {t('cockpit.renew.inputLabel')} <span className="text-xs font-normal text-muted-foreground">{t('cockpit.renew.inputHint')}</span>
          </span>
          <Input required value={code} onChange={(event) => setCode(event.target.value)} className="font-mono" data-testid="renew-input" autoFocus />
        </label>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button type="submit" disabled={busy || code.trim() === ''} data-testid="renew-submit">
            {busy && <Loader2 className="h-4 w-4 animate-spin" />}
            {busy ? t('cockpit.renew.submitting') : t('cockpit.renew.submit')}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
