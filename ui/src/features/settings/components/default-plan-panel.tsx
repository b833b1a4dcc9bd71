// The plan the local relay routes to: its name, its key (masked until revealed) and the
// way to change it on the plans screen.
import { useState } from 'react';
import { Eye, EyeOff, KeyRound } from 'lucide-react';
import { CopyButton } from '@/components/copy-button';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore } from '@/stores/app-store';
import { PanelHeading } from './panel-parts';

export function DefaultPlanPanel() {
  const { t } = useI18n();
  const plans = useAppStore((s) => s.plans);
  const defaultPlanId = useAppStore((s) => s.defaultPlanId);
  const gatewayKey = useAppStore((s) => s.gateway.virtualApiKey);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const [revealed, setRevealed] = useState(false);

  const plan = plans.find((item) => item.id === defaultPlanId) ?? plans[0];
  const key = plan?.apiKey || gatewayKey;
  const shownKey = revealed ? key : `${key.slice(0, 12)}${'•'.repeat(16)}`;
  const revealTitle = revealed ? t('cockpit.apiKeyModal.hideKey') : t('cockpit.apiKeyModal.showFullKey');

  return (
    <Card className="p-5" data-testid="default-plan-panel">
      <div className="flex items-center justify-between gap-3">
        <PanelHeading icon={KeyRound} title={t('cockpit.settings.boundDefaultPlan')} />
        {plan && <span className="text-xs text-muted-foreground">{t('cockpit.settings.currentDefault', { name: plan.planName })}</span>}
      </div>
      <p className="mt-3 text-xs leading-relaxed text-muted-foreground">
        {t('cockpit.settings.boundDefaultDesc', { plan: plan?.planName || t('cockpit.settings.defaultPlanFallback') })}
      </p>
      <div className="mt-3 flex items-center gap-2 rounded-lg border bg-background/60 px-3 py-2">
        <code className="flex-1 truncate font-mono text-sm">{shownKey}</code>
        <button type="button" title={revealTitle} aria-label={revealTitle} onClick={() => setRevealed((v) => !v)} className="rounded-md p-1.5 text-muted-foreground hover:bg-muted hover:text-foreground">
          {revealed ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
        </button>
        <CopyButton text={key} title={t('cockpit.apiKeyModal.copyKey')} />
      </div>
      <Button variant="link" size="sm" className="mt-2 h-auto" onClick={() => setActiveTab('plans')}>
        {t('cockpit.settings.switchDefaultPlan')}
      </Button>
    </Card>
  );
}
