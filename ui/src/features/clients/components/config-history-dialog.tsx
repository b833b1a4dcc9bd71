// A client's configuration history: every snapshot kept before one of our changes (time,
// operation, what a restore of it brings back, files with their first copies marked), each
// restorable after a confirmation that says what will happen. The
// dialog stays open while a restore runs, so the user sees how it ended.
import { useState } from 'react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore } from '@/stores/app-store';
import type { ConfigSnapshot } from '@/types/native';
import { useConfigHistory } from '../hooks/use-config-history';
import { operationLabelKey, restoreScope, snapshotTime } from '../utils/snapshot-labels';

interface SnapshotRowProps {
  snapshot: ConfigSnapshot;
  clientName: string;
  confirming: boolean;
  restoring: boolean;
  busy: boolean;
  onAsk: () => void;
  onCancel: () => void;
  onConfirm: () => void;
}

function SnapshotRow({ snapshot, clientName, confirming, restoring, busy, onAsk, onCancel, onConfirm }: SnapshotRowProps) {
  const { t, locale } = useI18n();
  const labelKey = operationLabelKey(snapshot.operation);
  const time = snapshotTime(snapshot.created_at, locale);
  const operationName = labelKey ? t(labelKey) : snapshot.operation;
  const scope = restoreScope(snapshot, operationName, time);
  return (
    <li className="rounded-xl border p-3.5" data-testid="snapshot-row" data-snapshot-id={snapshot.id}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div className="flex flex-wrap items-center gap-1.5">
          <span className="text-sm font-semibold tabular-nums">{time}</span>
          <Badge tone="primary">{operationName}</Badge>
          {snapshot.restores_first_state && <Badge tone="success">{t('configHistory.first')}</Badge>}
        </div>
        {!confirming && (
          <Button variant="outline" size="sm" disabled={busy} onClick={onAsk} data-testid="snapshot-restore">
            {restoring ? t('configHistory.restoring') : t('configHistory.restore')}
          </Button>
        )}
      </div>
      <p className="mt-1.5 text-xs" data-testid="snapshot-scope">
        {t(scope.key, scope.params)}
      </p>
      <ul className="mt-2 space-y-0.5 text-xs">
        {snapshot.files.map((file) => (
          <li key={file.path} className="flex min-w-0 items-center gap-2" data-testid="snapshot-file">
            <span className="truncate font-mono text-muted-foreground" title={file.path}>
              {file.path}
            </span>
            {file.first_copy && (
              <Badge tone="success" className="shrink-0">
                {t('configHistory.fileFirstCopy')}
              </Badge>
            )}
            <span className="shrink-0 text-muted-foreground">
              {file.existed ? t('configHistory.fileSize', { size: file.size }) : t('configHistory.fileAbsent')}
            </span>
          </li>
        ))}
      </ul>
      {confirming && (
        <div className="mt-3 rounded-lg bg-accent/60 p-3 text-xs" role="alertdialog" aria-label={t('configHistory.confirmTitle')}>
          <p className="font-semibold">{t('configHistory.confirmTitle')}</p>
          <p className="mt-1 text-muted-foreground">{t('configHistory.confirmBody', { name: clientName, time })}</p>
          <div className="mt-2 flex justify-end gap-2">
            <Button variant="outline" size="sm" onClick={onCancel}>
              {t('common.cancel')}
            </Button>
            <Button size="sm" onClick={onConfirm} data-testid="snapshot-confirm">
              {t('configHistory.confirm')}
            </Button>
          </div>
        </div>
      )}
    </li>
  );
}

export function ConfigHistoryDialog() {
  const { t, locale } = useI18n();
  const clientId = useAppStore((s) => s.configHistoryClientId);
  const clients = useAppStore((s) => s.clients);
  const close = useAppStore((s) => s.closeConfigHistory);
  const showToast = useAppStore((s) => s.showToast);
  const { state, restoringId, restore } = useConfigHistory(clientId);
  const [confirmingId, setConfirmingId] = useState<string | null>(null);

  if (!clientId) return null;
  const clientName = clients.find((c) => c.id === clientId)?.name ?? clientId;

  const confirm = async (snapshot: ConfigSnapshot) => {
    setConfirmingId(null);
    const result = await restore(snapshot.id);
    if (result.success) {
      const time = snapshotTime(snapshot.created_at, locale);
      showToast(t('configHistory.restoredTitle'), t('configHistory.restored', { name: clientName, time }), 'success', clientId);
    } else {
      showToast(t('configHistory.restoreFailed'), result.message, 'error', clientId);
    }
  };

  return (
    <Dialog open onClose={close} dismissible={restoringId === null} className="max-w-2xl" labelledBy="config-history-title" closeLabel={t('common.close')} testId="config-history">
      <div className="border-b p-5 pr-12">
        <h2 id="config-history-title" className="text-lg font-bold">
          {t('configHistory.title', { name: clientName })}
        </h2>
        <p className="mt-1 text-xs text-muted-foreground">{t('configHistory.subtitle')}</p>
      </div>
      <div className="p-5">
        {state.phase === 'loading' && <p className="text-sm text-muted-foreground">{t('configHistory.loading')}</p>}
        {state.phase === 'failed' && (
          <p className="text-sm text-destructive" role="alert">
            {t('configHistory.loadFailed')}: {state.message}
          </p>
        )}
        {state.phase === 'ready' && state.snapshots.length === 0 && (
          <p className="text-sm text-muted-foreground" data-testid="history-empty">
            {t('configHistory.empty')}
          </p>
        )}
        {state.phase === 'ready' && state.snapshots.length > 0 && (
          <ul className="space-y-2.5">
            {state.snapshots.map((snapshot) => (
              <SnapshotRow
                key={snapshot.id}
                snapshot={snapshot}
                clientName={clientName}
                confirming={confirmingId === snapshot.id}
                restoring={restoringId === snapshot.id}
                busy={restoringId !== null}
                onAsk={() => setConfirmingId(snapshot.id)}
                onCancel={() => setConfirmingId(null)}
                onConfirm={() => void confirm(snapshot)}
              />
            ))}
          </ul>
        )}
      </div>
    </Dialog>
  );
}
