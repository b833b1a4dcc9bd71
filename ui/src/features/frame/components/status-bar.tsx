// The status bar: the local relay's state and the network check button.
import { Activity } from 'lucide-react';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';

export function StatusBar() {
  const { t } = useI18n();
  const gateway = useAppStore((s) => s.gateway);
  const setActiveModal = useAppStore((s) => s.setActiveModal);
  return (
    <footer className="flex h-8 shrink-0 items-center justify-between border-t bg-card/70 px-4 text-[11px] text-muted-foreground">
      <span className="flex items-center gap-2" data-testid="status-gateway">
        <span className={cn('h-2 w-2 rounded-full', gateway.isRunning ? 'bg-success shadow-[0_0_6px] shadow-success' : 'bg-muted-foreground/50')} />
        {gateway.isRunning ? (
          <span>
            {t('cockpit.statusBar.runningEndpoint', { endpoint: '' })}
            <span className="font-mono text-foreground/80">{gateway.endpointUrl}</span>
          </span>
        ) : (
          t('cockpit.statusBar.gatewayStopped')
        )}
      </span>
      <button
        type="button"
        title={t('cockpit.statusBar.diagnosticsTooltip')}
        onClick={() => setActiveModal('diagnostics')}
        data-testid="open-diagnostics"
        className="flex items-center gap-1.5 rounded px-2 py-1 font-medium transition-colors hover:bg-muted hover:text-foreground"
      >
        <Activity className="h-3.5 w-3.5" />
        {t('cockpit.statusBar.networkCheck')}
      </button>
    </footer>
  );
}
