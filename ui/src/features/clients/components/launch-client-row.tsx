// One client in the launch dialog: status from detection (a neutral state until the first
// answer), its route, path binding, and the row's actions with its own busy state, and the
// way to the client's configuration history (closed while the client launches, since both
// write its files), with a note while the background sync leaves a restored client alone.
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { settings } from '@/config/settings';
import { dynamicKey } from '@/i18n/translate';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore } from '@/stores/app-store';
import { sourceLabelKey, type ClientEntry } from '../utils/catalogue';
import { ClientIcon } from './client-icon';
import { DetectionPending } from './detection-pending';

interface LaunchClientRowProps {
  entry: ClientEntry;
  planId: string | undefined;
  onLaunch: (clientId: string) => void;
  onOpenPreview: () => void;
}

export function LaunchClientRow({ entry, planId, onLaunch, onOpenPreview }: LaunchClientRowProps) {
  const { t } = useI18n();
  // A built-in client's description in the chosen language (naming the built-in brand, as the
  // catalogue does); any other keeps its own text.
  const describe = (client: ClientEntry) => {
    const key = dynamicKey(`cockpit.clientDescriptions.${client.id}`);
    const text = t(key, { brand: settings.brand.name });
    return text === key ? client.shortDesc : text;
  };
  const detected = useAppStore((s) => s.clientsDetected);
  const launching = useAppStore((s) => s.launchingClientIds.includes(entry.id));
  const syncPaused = useAppStore((s) => s.syncPausedClientIds.includes(entry.id));
  const pickAndSetClientPath = useAppStore((s) => s.pickAndSetClientPath);
  const scanAndAttachRunningClient = useAppStore((s) => s.scanAndAttachRunningClient);
  const downloadClient = useAppStore((s) => s.downloadClient);
  const showToast = useAppStore((s) => s.showToast);
  const openConfigHistory = useAppStore((s) => s.openConfigHistory);

  const pick = async () => {
    if (await pickAndSetClientPath(entry.id, entry.name)) {
      showToast('✅', t('cockpit.clientModal.bindSuccess', { name: entry.name }), 'success', entry.id);
    }
  };

  const sourceKey = sourceLabelKey(entry.source);
  const launchLabel = launching
    ? t('cockpit.clientModal.injecting')
    : entry.isRunning
      ? t('cockpit.clientModal.reinjectAndLaunch')
      : t('cockpit.clientModal.launchOfficial');

  return (
    <li
      className="flex gap-3 rounded-xl border bg-card p-3.5"
      data-testid={`client-row-${entry.id}`}
      data-installed={detected ? String(entry.installed) : 'pending'}
      data-running={detected ? String(entry.isRunning) : 'pending'}
    >
      <ClientIcon clientId={entry.id} />
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-1.5">
          <span className="text-sm font-semibold">{entry.name}</span>
          {!detected ? (
            <DetectionPending />
          ) : entry.installed ? (
            <Badge tone="success">{t('cockpit.clientModal.installed', { version: entry.version || 'OK' })}</Badge>
          ) : (
            <Badge tone="warning">{t('cockpit.clientModal.notInstalled')}</Badge>
          )}
          {detected && sourceKey && <Badge tone="primary">{t(sourceKey)}</Badge>}
          {detected && entry.installed && planId && entry.boundPlanId === planId && <Badge tone="vip">{t('cockpit.launchFlow.activeTag')}</Badge>}
        </div>
        <p className="mt-1 text-xs text-muted-foreground">{describe(entry)}</p>
        {syncPaused && (
          <p className="mt-1 text-xs text-warning" data-testid={`sync-paused-${entry.id}`}>
            {t('configHistory.syncPaused')}
          </p>
        )}
        {detected &&
          (entry.installPath ? (
            <div className="mt-1.5 flex min-w-0 items-center gap-2 text-xs">
              <span className="truncate font-mono text-muted-foreground" title={entry.installPath} data-testid="client-path">
                {t('cockpit.clientModal.pathPrefix')}
                {entry.installPath}
              </span>
              <Button variant="link" size="sm" className="h-auto" onClick={pick}>
                {t('cockpit.clientModal.changePath')}
              </Button>
            </div>
          ) : (
            <div className="mt-1.5 flex flex-wrap items-center gap-2 text-xs">
              <span className="text-muted-foreground">{t('cockpit.clientModal.noMatchNotice')}</span>
              <Button variant="outline" size="sm" className="h-7" onClick={pick}>
                {t('cockpit.clientModal.manualSelectExe')}
              </Button>
              <Button variant="outline" size="sm" className="h-7" onClick={() => void scanAndAttachRunningClient(entry.id)}>
                {t('cockpit.clientModal.captureRunningApp')}
              </Button>
            </div>
          ))}
      </div>
      <div className="flex shrink-0 flex-col items-end justify-center gap-1.5">
        {detected && entry.installed && entry.id === 'codex' && (
          <Button variant="outline" size="sm" title={t('cockpit.launchFlow.previewTooltip')} onClick={onOpenPreview} data-testid="preview-codex">
            {t('cockpit.launchFlow.preview')}
          </Button>
        )}
        {detected && entry.installed && (
          <Button size="sm" disabled={launching} onClick={() => onLaunch(entry.id)} data-testid={`launch-${entry.id}`}>
            {launchLabel}
          </Button>
        )}
        <Button
          variant="ghost"
          size="sm"
          title={t('configHistory.entryTooltip')}
          disabled={launching}
          onClick={() => openConfigHistory(entry.id)}
          data-testid={`history-${entry.id}`}
        >
          {t('configHistory.entry')}
        </Button>
        {detected && !entry.installed && (
          <Button variant="secondary" size="sm" onClick={() => void downloadClient(entry.id)} data-testid={`download-${entry.id}`}>
            {t('cockpit.clientModal.officialDownload')}
          </Button>
        )}
      </div>
    </li>
  );
}
