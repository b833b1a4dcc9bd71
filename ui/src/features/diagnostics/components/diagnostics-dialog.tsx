// The network check dialog (modal "diagnostics"): the four checks with what each found, and
// the repair that restarts the relay and re-applies Codex's files before checking again.
import { useState } from 'react';
import { AlertTriangle, CheckCircle2, Circle, Loader2, Stethoscope, Wrench } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { useI18n } from '@/i18n/use-i18n';
import { showAlert } from '@/lib/alert';
import { useAppStore, type DiagnosticItem } from '@/stores/app-store';

function StatusLabel({ item }: { item: DiagnosticItem }) {
  const { t } = useI18n();
  if (item.status === 'running') {
    return (
      <span className="flex items-center gap-1.5 text-xs font-medium text-primary">
        <Loader2 className="h-4 w-4 animate-spin" />
        {t('cockpit.diagnostics.statusChecking')}
      </span>
    );
  }
  if (item.status === 'success') {
    return (
      <span className="flex items-center gap-1.5 text-xs font-medium text-success">
        <CheckCircle2 className="h-4 w-4" />
        {t('cockpit.diagnostics.statusNormal')}
      </span>
    );
  }
  if (item.status === 'failed') {
    return (
      <span className="flex shrink-0 items-center gap-1.5 text-xs font-medium text-destructive">
        <AlertTriangle className="h-4 w-4" />
        {t('cockpit.diagnostics.statusFailed')}
      </span>
    );
  }
  return (
    <span className="flex items-center gap-1.5 text-xs text-muted-foreground">
      <Circle className="h-4 w-4" />
      {t('cockpit.diagnostics.statusPending')}
    </span>
  );
}

export function DiagnosticsDialog() {
  const { t } = useI18n();
  const open = useAppStore((s) => s.activeModal === 'diagnostics');
  const setActiveModal = useAppStore((s) => s.setActiveModal);
  const diagnostics = useAppStore((s) => s.diagnostics);
  // The port item names the port the gateway is set to, not the default one.
  const port = useAppStore((s) => s.gateway.port);
  const runDiagnostics = useAppStore((s) => s.runDiagnostics);
  const fixDiagnostics = useAppStore((s) => s.fixDiagnostics);
  const [busy, setBusy] = useState(false);

  const run = async (heal: boolean) => {
    setBusy(true);
    let healed = false;
    try {
      if (heal) healed = await fixDiagnostics();
      else await runDiagnostics();
    } finally {
      setBusy(false);
    }
    if (heal) showAlert(t(healed ? 'cockpit.diagnostics.healingSuccess' : 'cockpit.diagnostics.healingIncomplete'));
  };

  return (
    <Dialog open={open} onClose={() => setActiveModal(null)} className="max-w-xl" testId="diagnostics-dialog" closeLabel={t('common.close')}>
      <div className="p-6">
        <div className="flex items-center gap-3">
          <span className="flex h-10 w-10 items-center justify-center rounded-xl bg-accent text-accent-foreground">
            <Stethoscope className="h-5 w-5" />
          </span>
          <div>
            <h2 className="text-base font-semibold">{t('cockpit.diagnostics.title')}</h2>
            <p className="text-xs text-muted-foreground">{t('cockpit.diagnostics.subtitle')}</p>
          </div>
        </div>
        <ul className="mt-5 space-y-2">
          {diagnostics.map((item) => (
            <li key={item.id} className="flex items-center justify-between gap-4 rounded-lg border bg-background/60 px-4 py-3" data-testid={item.id}>
              <div>
                <div className="text-sm font-medium">{t(item.titleKey, { port })}</div>
                <div className="mt-0.5 text-xs text-muted-foreground">{t(item.descKey, { port })}</div>
                {item.detail && (
                  <div className={item.status === 'failed' ? 'mt-1 text-xs text-destructive' : 'mt-1 text-xs text-success'} data-testid={`${item.id}-detail`}>
                    {item.detail}
                  </div>
                )}
              </div>
              <StatusLabel item={item} />
            </li>
          ))}
        </ul>
        <div className="mt-5 flex justify-end gap-2">
          <Button variant="outline" onClick={() => setActiveModal(null)}>{t('common.close')}</Button>
          <Button variant="secondary" disabled={busy} onClick={() => void run(true)} data-testid="start-healing">
            <Wrench className="h-4 w-4" />
            {t('cockpit.diagnostics.startHealing')}
          </Button>
          <Button disabled={busy} onClick={() => void run(false)} data-testid="start-diagnostics">
            {t('cockpit.diagnostics.startDiagnostics')}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
