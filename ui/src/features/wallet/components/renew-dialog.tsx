// Renewing a plan with a renewal code. The plan keeps its key; the result (days added and the
// new expiry) or the service's refusal is shown inside the dialog.
import { useState } from 'react';
import { CalendarPlus, Loader2 } from 'lucide-react';
import { SubscriptionService } from '@/api/subscription-service';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';
import { useI18n } from '@/i18n/use-i18n';
import { finiteNumber } from '@/lib/money';
import { useAppStore } from '@/stores/app-store';
import { DialogHeading } from './dialog-heading';

const two = (n: number) => String(n).padStart(2, '0');

function localDateTime(iso: unknown): string {
  const at = typeof iso === 'string' ? new Date(iso) : null;
  if (!at || Number.isNaN(at.getTime())) return '-';
  return `${at.getFullYear()}/${two(at.getMonth() + 1)}/${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

export function RenewDialog({ planId, onClose }: { planId: string; onClose: () => void }) {
  const { t } = useI18n();
  const plan = useAppStore((s) => s.plans.find((p) => p.id === planId));
  const loadUserSubscriptions = useAppStore((s) => s.loadUserSubscriptions);
  const fetchTransactions = useAppStore((s) => s.fetchTransactions);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<{ days: number; expires: string } | null>(null);
  const [error, setError] = useState('');

  const submit = async () => {
    setBusy(true);
    setError('');
    try {
      const reply = await SubscriptionService.renewSubscription(planId, code.trim());
      setResult({ days: finiteNumber(reply.added_days) ?? 0, expires: localDateTime(reply.new_expires_at) });
      setCode('');
      void loadUserSubscriptions();
      void fetchTransactions();
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : '兑换码无效或已被核销');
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
        <DialogHeading icon={CalendarPlus} title="套餐原地续费" subtitle="原专属 API Key 终身保持不变，客户端无需重配" />
        <div className="space-y-1 rounded-lg border bg-muted/40 p-3 text-sm">
          <p className="flex items-center justify-between gap-2">
            <span className="font-medium">{plan?.planName ?? planId}</span>
            <span className={plan?.isExpired ? 'text-destructive' : 'text-success'}>{plan?.isExpired ? '当前已过期' : '当前生效中'}</span>
          </p>
          <p className="text-muted-foreground" data-testid="renew-current-expiry">
            当前到期: {plan?.expireTimeFormatted ?? '未设置'}
          </p>
          <p className="text-xs text-muted-foreground">原 API Key 严格保持不变，已配置的应用无需改动</p>
        </div>
        {result && (
          <div className="space-y-1 rounded-md bg-success/12 p-3 text-sm text-success" data-testid="renew-result">
            <p className="font-medium">续费成功！已顺延 {result.days} 天</p>
            <p>新到期时间: {result.expires}</p>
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
              + 继续为该套餐续费下一张卡密 →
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
            输入套餐续费兑换码 <span className="text-xs font-normal text-muted-foreground">天卡+1天 · 周卡+7天 · 月卡+30天</span>
          </span>
          <Input required value={code} onChange={(event) => setCode(event.target.value)} className="font-mono" data-testid="renew-input" autoFocus />
        </label>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            取消
          </Button>
          <Button type="submit" disabled={busy || code.trim() === ''} data-testid="renew-submit">
            {busy && <Loader2 className="h-4 w-4 animate-spin" />}
            {busy ? '正在核销...' : '确认续费'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
