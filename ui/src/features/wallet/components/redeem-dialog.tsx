// Redeeming a plan-activation code from the plans screen: on success a short confirmation and
// the dialog closes by itself; on failure the input stays for another try.
import { useEffect, useRef, useState } from 'react';
import { Gift, Loader2 } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';
import { useI18n } from '@/i18n/use-i18n';
import { showAlert } from '@/lib/alert';
import { useAppStore } from '@/stores/app-store';
import { DialogHeading } from './dialog-heading';

export const REDEEM_CLOSE_DELAY_MS = 1_200;

export function RedeemDialog({ onClose }: { onClose: () => void }) {
  const { t } = useI18n();
  const rechargeCode = useAppStore((s) => s.rechargeCode);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const submit = async () => {
    setBusy(true);
    try {
      if (await rechargeCode(code.trim())) {
        setDone(true);
        setCode('');
        timer.current = setTimeout(onClose, REDEEM_CLOSE_DELAY_MS);
      } else {
        showAlert(t('cockpit.redeem.invalidAlert'));
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={onClose} testId="redeem-dialog" closeLabel={t('common.close')}>
      <form
        className="space-y-4 p-6"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <DialogHeading icon={Gift} title={t('cockpit.redeem.title')} subtitle={t('cockpit.redeem.subtitle')} />
        {done && (
          <p className="rounded-md bg-success/12 p-3 text-sm text-success" data-testid="redeem-success">
            {t('cockpit.redeem.successTitle')}
          </p>
        )}
        <label className="block space-y-1.5 text-sm font-medium">
          <span>{t('cockpit.redeem.label')}</span>
          <Input value={code} onChange={(event) => setCode(event.target.value)} placeholder={t('cockpit.redeem.placeholder')} className="font-mono" data-testid="redeem-input" autoFocus />
        </label>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button type="submit" disabled={busy || code.trim() === ''} data-testid="redeem-submit">
            {busy && <Loader2 className="h-4 w-4 animate-spin" />}
            {busy ? t('cockpit.redeem.submitting') : t('cockpit.redeem.submitBtn')}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
