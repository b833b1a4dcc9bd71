// The plan's models, collapsed at first; expanded, each model can be probed through the plan's
// gateway, one at a time or all in turn, and shows the measured time or why it failed.
import { useState } from 'react';
import { Activity, Loader2 } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';
import type { ModelEntry, PlanRecord } from '@/types/account';
import { useConnectivityTest } from '../hooks/use-connectivity-test';
import { fallbackModels } from '../utils/fallback-models';

function StatusText({ model }: { model: ModelEntry }) {
  const { t } = useI18n();
  if (model.status === 'testing') return <span className="text-primary">{t('cockpit.planModels.testingSpeed')}</span>;
  if (model.status === 'failed')
    return (
      <span className="cursor-help text-destructive" title={model.failure}>
        {t('cockpit.planModels.unavailable')}
      </span>
    );
  if (model.status === 'success' && model.latencyMs !== undefined)
    return <span className="text-success">{t('cockpit.planModels.latencyFast', { ms: model.latencyMs })}</span>;
  if (model.latencyMs !== undefined) return <span className="text-success">{t('cockpit.planModels.latencyAvail', { ms: model.latencyMs })}</span>;
  return <span className="text-muted-foreground">{t('cockpit.planModels.readyToTest')}</span>;
}

export function ModelList({ plan }: { plan: PlanRecord }) {
  const { t } = useI18n();
  const gateway = useAppStore((s) => s.serverGatewayUrl);
  const [expanded, setExpanded] = useState(false);
  const base = plan.supportedModels?.length ? plan.supportedModels : fallbackModels(plan.periodType);
  const { results, testOne, testAll } = useConnectivityTest(`${plan.id}:${plan.periodType}`, gateway, plan.apiKey);
  const models = base.map((model) => ({ ...model, ...results[model.id] }));
  const anyTesting = models.some((model) => model.status === 'testing');

  return (
    <div className="rounded-lg border" data-testid="model-list">
      <div className="flex items-center justify-between gap-2 px-4 py-2.5 text-sm">
        <span className="font-medium">
          {t('cockpit.plans.supportedModels')} ({models.length})
          <span className="ml-2 text-xs font-normal text-muted-foreground">{t('cockpit.plans.modelActive', { n: plan.nodeCount ?? models.length })}</span>
        </span>
        <span className="flex items-center gap-2">
          {expanded && (
            <Button size="sm" variant="outline" title={t('cockpit.planModels.testAllTooltip')} disabled={anyTesting} data-testid="models-test-all" onClick={() => void testAll(models.map((m) => m.id))}>
              <Activity className="h-3.5 w-3.5" />
              {t('cockpit.plans.connectivityTest')}
            </Button>
          )}
          <Button size="sm" variant="ghost" data-testid="models-toggle" onClick={() => setExpanded((v) => !v)}>
            {expanded ? t('cockpit.plans.collapse') : t('cockpit.plans.expandAll', { count: models.length })}
          </Button>
        </span>
      </div>
      {expanded && (
        <ul className="divide-y border-t">
          {models.map((model) => (
            <li key={model.id} className="flex items-center gap-3 px-4 py-2 text-sm" data-testid={`model-${model.id}`} data-status={model.status}>
              <span className="min-w-0 flex-1">
                <span className="font-medium">{model.name}</span>
                <span className="ml-2 text-xs text-muted-foreground">{model.provider}</span>
                <span className="ml-2 text-xs text-muted-foreground">{t('cockpit.planModels.context', { ctx: model.contextWindow || '128K' })}</span>
                <span className="ml-2 text-xs text-muted-foreground">{t('cockpit.planModels.directAccess')}</span>
              </span>
              <span className={cn('w-28 text-right text-xs tabular-nums')} data-testid={`model-${model.id}-status`}>
                {model.status === 'testing' && <Loader2 className="mr-1 inline h-3 w-3 animate-spin" />}
                <StatusText model={model} />
              </span>
              <Button size="sm" variant="ghost" className="h-7" title={t('cockpit.planModels.testBtnTooltip')} disabled={model.status === 'testing'} onClick={() => testOne(model.id)}>
                {t('cockpit.planModels.testBtn')}
              </Button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
