// The launch dialog: the plan it launches with, the way to that plan's key for other tools,
// the gateway the clients are pointed at, one row per client, and a full re-detection. The
// Codex preview opens over it and closes with it.
import { useState } from 'react';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { useI18n } from '@/i18n/use-i18n';
import { resolveGatewayBaseUrl } from '@/lib/base-url';
import { useAppStore } from '@/stores/app-store';
import { launchDialogPlan } from '../utils/plan-choice';
import { CodexPreviewDialog } from './codex-preview-dialog';
import { LaunchClientRow } from './launch-client-row';

export function LaunchDialog() {
  const { t } = useI18n();
  const open = useAppStore((s) => s.isLaunchModalOpen);
  const plans = useAppStore((s) => s.plans);
  const selectedPlanForLaunch = useAppStore((s) => s.selectedPlanForLaunch);
  const clients = useAppStore((s) => s.clients);
  const isDetecting = useAppStore((s) => s.isDetectingClients);
  const closeLaunchModal = useAppStore((s) => s.closeLaunchModal);
  const refreshClientsDetection = useAppStore((s) => s.refreshClientsDetection);
  const launchClientFromPlan = useAppStore((s) => s.launchClientFromPlan);
  const openApiKeyModal = useAppStore((s) => s.openApiKeyModal);
  const [previewOpen, setPreviewOpen] = useState(false);

  if (!open) return null;
  const plan = launchDialogPlan(plans, selectedPlanForLaunch);
  const gatewayUrl = resolveGatewayBaseUrl();

  const openPlanKey = (planId: string | undefined) => {
    setPreviewOpen(false);
    closeLaunchModal();
    openApiKeyModal(planId);
  };

  const launch = (clientId: string) => {
    // The gateway is resolved again at the press: a portal update may have changed it.
    void launchClientFromPlan(clientId, plan?.id ?? 'default', resolveGatewayBaseUrl());
  };

  return (
    <>
      <Dialog open onClose={closeLaunchModal} className="max-w-3xl" labelledBy="launch-dialog-title" testId="launch-dialog">
        <div className="border-b p-5 pr-12">
          <h2 id="launch-dialog-title" className="text-lg font-bold">
            {t('cockpit.clientModal.title')}
          </h2>
          {plan && (
            <p className="mt-0.5 text-sm font-medium text-primary">{t('cockpit.clientModal.usingPlan', { planName: plan.planName })}</p>
          )}
          <p className="mt-1 text-xs text-muted-foreground">{t('cockpit.clientModal.detectSubtitle')}</p>
        </div>
        <div className="space-y-3 p-5">
          <div className="flex flex-wrap items-center justify-between gap-2 rounded-lg bg-accent/60 px-3 py-2 text-xs">
            <span>{t('cockpit.clientModal.keyBanner')}</span>
            <button type="button" className="font-semibold text-primary hover:underline" onClick={() => openPlanKey(plan?.id)}>
              {t('cockpit.clientModal.viewPlanKey')}
            </button>
          </div>
          <div className="flex flex-wrap items-center gap-2 text-xs">
            <span className="text-muted-foreground">{t('cockpit.clientModal.directRoute')}</span>
            <code className="rounded bg-muted px-1.5 py-0.5 font-mono" data-testid="launch-gateway">
              {gatewayUrl}
            </code>
            <span className="rounded bg-success/12 px-1.5 py-0.5 text-success">{t('cockpit.clientModal.hubReady')}</span>
          </div>
          <ul className="space-y-2.5">
            {clients.map((entry) => (
              <LaunchClientRow
                key={entry.id}
                entry={entry}
                planId={plan?.id}
                onLaunch={launch}
                onOpenPreview={() => setPreviewOpen(true)}
              />
            ))}
          </ul>
        </div>
        <div className="flex flex-wrap items-center justify-between gap-3 border-t px-5 py-3 text-xs text-muted-foreground">
          <span>{t('cockpit.clientModal.gatewayRunning')}</span>
          <Button variant="outline" size="sm" disabled={isDetecting} onClick={() => void refreshClientsDetection()} data-testid="redetect">
            {isDetecting ? t('cockpit.clientModal.detecting') : t('cockpit.clientModal.reDetect')}
          </Button>
        </div>
      </Dialog>
      <CodexPreviewDialog open={previewOpen} onClose={() => setPreviewOpen(false)} onOpenPlanKey={openPlanKey} />
    </>
  );
}
