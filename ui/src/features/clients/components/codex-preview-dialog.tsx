// The Codex launch preview: how Codex is connected, the 1M context switch, the model catalogue
// indicator, the repair of earlier sessions' visibility, and "switch and launch".
import type { ReactNode } from 'react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Switch } from '@/components/ui/switch';
import { settings } from '@/config/settings';
import { useI18n } from '@/i18n/use-i18n';
import { resolveGatewayBaseUrl } from '@/lib/base-url';
import { useAppStore } from '@/stores/app-store';
import { PREVIEW_TEXTS, useCodexPreview } from '../hooks/use-codex-preview';
import { launchDialogPlan } from '../utils/plan-choice';
import { utcStamp } from '../utils/utc-stamp';

interface CodexPreviewDialogProps {
  open: boolean;
  onClose: () => void;
  onOpenPlanKey: (planId: string | undefined) => void;
}

function Section({ title, children, testId }: { title: string; children: ReactNode; testId?: string }) {
  return (
    <section className="rounded-xl border p-4" data-testid={testId}>
      <h3 className="mb-2 text-sm font-semibold">{title}</h3>
      {children}
    </section>
  );
}

export function CodexPreviewDialog({ open, onClose, onOpenPlanKey }: CodexPreviewDialogProps) {
  const plans = useAppStore((s) => s.plans);
  const selectedPlanForLaunch = useAppStore((s) => s.selectedPlanForLaunch);
  const launchClientFromPlan = useAppStore((s) => s.launchClientFromPlan);
  const launching = useAppStore((s) => s.launchingClientIds.includes('codex'));
  const preview = useCodexPreview(open);
  const { t } = useI18n();

  if (!open) return null;
  const brand = settings.brand;
  const plan = launchDialogPlan(plans, selectedPlanForLaunch);
  const modelNames = (plan?.supportedModels ?? []).map((model) => model.name || model.id);

  const switchAndLaunch = async () => {
    await launchClientFromPlan('codex', plan?.id ?? 'default', resolveGatewayBaseUrl());
    onClose();
  };

  return (
    <Dialog open onClose={onClose} className="max-w-2xl" labelledBy="codex-preview-title" testId="codex-preview">
      <div className="border-b p-5 pr-12">
        <h2 id="codex-preview-title" className="text-lg font-bold">
          {t('cockpit.codexPreview.title')} <span className="text-primary">{t('cockpit.codexPreview.brandLine', { brand: brand.name })}</span>
        </h2>
        <p className="mt-1 text-xs text-muted-foreground">{t('cockpit.codexPreview.subtitle')}</p>
      </div>
      <div className="space-y-3 p-5 text-xs">
        <Section title={t('cockpit.codexPreview.providerSection')}>
          <p>
            {t('cockpit.codexPreview.providerLine', { brand: brand.name })}
            <code className="ml-1 rounded bg-muted px-1.5 py-0.5 font-mono" data-testid="preview-gateway">
              {resolveGatewayBaseUrl()}
            </code>
          </p>
          <div className="mt-2 flex flex-wrap items-center gap-1.5">
            <Badge tone="primary">provider: {brand.id}</Badge>
            <Badge>wire_api: responses</Badge>
            <Badge tone="success">{t('cockpit.codexPreview.loginTag')}</Badge>
            <Button variant="link" size="sm" className="h-auto" onClick={() => onOpenPlanKey(plan?.id ?? plans[0]?.id)}>
              {t('cockpit.codexPreview.viewKey')}
            </Button>
          </div>
        </Section>
        <Section title={t('cockpit.codexPreview.contextSection')} testId="preview-context">
          <p className="text-muted-foreground">{t('cockpit.codexPreview.contextDesc')}</p>
          <div className="mt-2 flex items-center justify-between gap-2">
            <span className="font-medium" data-testid="context-state">
              {preview.contextWindow1m ? t('cockpit.codexPreview.contextOn') : t('cockpit.codexPreview.contextDefault')}
            </span>
            <Button variant={preview.contextWindow1m ? 'outline' : 'primary'} size="sm" onClick={() => void preview.toggleContextWindow()} data-testid="preview-context-switch">
              {preview.contextWindow1m ? t('cockpit.codexPreview.restoreDefault') : t('cockpit.codexPreview.enable1m')}
            </Button>
          </div>
        </Section>
        <Section title={t('cockpit.codexPreview.catalogueSection')}>
          <p className="text-muted-foreground">
            {t('cockpit.codexPreview.catalogueFile')} <code className="font-mono">zarvo-ai-model-catalog.json</code>
            {t('cockpit.codexPreview.catalogueFileSuffix')}
            {modelNames.join(t('cockpit.codexPreview.listSeparator'))}
          </p>
          <div className="mt-2 flex items-center gap-2">
            <Switch checked={preview.catalogueOn} onChange={preview.toggleCatalogue} label={t('cockpit.codexPreview.catalogueSwitch')} />
            <span data-testid="catalogue-state">{preview.catalogueOn ? t('cockpit.codexPreview.catalogueActive') : t('cockpit.codexPreview.catalogueEnable')}</span>
          </div>
        </Section>
        <Section title={t('cockpit.codexPreview.repairSection')} testId="preview-repair">
          <p className="text-muted-foreground">
            {t('cockpit.codexPreview.repairDescBefore')} <code className="font-mono">state_5.sqlite</code> {t('cockpit.codexPreview.repairDescAfter')}
          </p>
          <div className="mt-2 flex items-center justify-between gap-2">
            <span className="flex flex-wrap items-center gap-1.5 font-medium" data-testid="repair-state">
              <Badge tone={preview.repaired ? 'success' : 'neutral'}>{preview.repaired ? PREVIEW_TEXTS.repaired : PREVIEW_TEXTS.repairPending}</Badge>
              {preview.repairResult && <span data-testid="repair-result">{preview.repairResult}</span>}
            </span>
            <Button variant="outline" size="sm" disabled={preview.isRepairing} onClick={() => void preview.repair()} data-testid="preview-repair-run">
              {t('cockpit.codexPreview.repairRun')}
            </Button>
          </div>
        </Section>
      </div>
      <div className="flex items-center justify-between gap-3 border-t px-5 py-3 text-xs text-muted-foreground">
        <span data-testid="preview-time">{utcStamp(new Date())} UTC</span>
        <div className="flex gap-2">
          <Button variant="outline" size="sm" onClick={onClose}>
            {t('common.close')}
          </Button>
          <Button size="sm" disabled={launching} onClick={() => void switchAndLaunch()} data-testid="preview-launch">
            {t('cockpit.codexPreview.switchAndLaunch')}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
