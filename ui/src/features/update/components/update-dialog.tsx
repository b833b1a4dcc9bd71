// The update dialog: the offered release with its changelog, postponing, the download with its
// progress, the start of the installer, and the error state with retry and browser fallback.
import { AlertTriangle, CheckCircle2, Download, FolderOpen, Loader2, ShieldCheck, X } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { useI18n } from '@/i18n/use-i18n';
import type { UpdateFlow } from '../hooks/use-update-flow';
import { megabytes } from '../utils/progress';

export function UpdateDialog({ flow }: { flow: UpdateFlow }) {
  const { t } = useI18n();
  const { info, download, busy, statusLine, startError, isMac } = flow;
  if (!info || info.hasUpdate !== true) return null;

  const forced = info.forceUpdate === true;
  const size =
    typeof info.fileSizeBytes === 'number' && info.fileSizeBytes > 0
      ? t('update.sizeMb', { size: megabytes(info.fileSizeBytes) })
      : t(isMac ? 'update.sizeUnknownMac' : 'update.sizeUnknown');
  const changelog = info.changelog?.trim()
    ? info.changelog.split('\n')
    : [t('update.defaultChangelog1'), t('update.defaultChangelog2'), t('update.defaultChangelog3')];

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-slate-950/40 p-6">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="update-title"
        data-testid="update-dialog"
        data-state={download.state}
        className="relative w-full max-w-md rounded-xl border bg-card p-6 text-card-foreground shadow-2xl"
      >
        {!forced && download.state !== 'downloading' && (
          <button
            type="button"
            onClick={flow.postpone}
            title={t('update.later')}
            aria-label={t('update.later')}
            data-testid="update-close"
            className="absolute right-3 top-3 rounded-md p-1.5 text-muted-foreground hover:bg-muted hover:text-foreground"
          >
            <X className="h-4 w-4" />
          </button>
        )}
        <h2 id="update-title" className="flex items-center gap-2 text-lg font-semibold">
          <Download className="h-5 w-5 text-primary" />
          {t('update.title')} <span data-testid="update-version">{info.latestVersion}</span>
        </h2>
        <p className="mt-1 text-xs text-muted-foreground">{t('update.meta', { current: info.currentVersion, size })}</p>
        {forced && (
          <p className="mt-3 rounded-md bg-destructive/10 p-2 text-xs text-destructive" data-testid="update-forced">
            {t('update.forced')}
          </p>
        )}

        {download.state === 'idle' && (
          <>
            <div className="mt-4 flex items-center justify-between text-sm font-medium">
              <span>{t('update.changelogTitle')}</span>
              <span className="flex items-center gap-1 text-xs text-success">
                <ShieldCheck className="h-3.5 w-3.5" />
                {t('update.verified')}
              </span>
            </div>
            <ul className="mt-2 space-y-1 rounded-md bg-muted/60 p-3 text-xs text-muted-foreground">
              {changelog.map((line, index) => (
                <li key={index}>{line}</li>
              ))}
            </ul>
            <div className="mt-5 flex justify-end gap-2">
              {!forced && (
                <Button variant="outline" onClick={flow.postpone} data-testid="update-later">
                  {t('update.later')}
                </Button>
              )}
              <Button onClick={() => void flow.upgrade()} data-testid="update-now">
                {t('update.upgradeNow')}
              </Button>
            </div>
          </>
        )}

        {download.state === 'downloading' && (
          <div className="mt-4 space-y-2" data-testid="update-downloading">
            <div className="flex justify-between text-sm">
              <span>{t('update.downloading')}</span>
              <span data-testid="update-progress">{download.progress}%</span>
            </div>
            <div className="h-2 overflow-hidden rounded-full bg-muted">
              <div className="h-full bg-primary" style={{ width: `${download.progress}%` }} />
            </div>
            <div className="flex justify-between text-xs text-muted-foreground">
              <span data-testid="update-bytes">
                {download.receivedMb} MB / {download.totalMb} MB
              </span>
              <span>
                {download.speedText} • {download.timeText}
              </span>
            </div>
            <div className="flex items-center justify-between pt-2">
              <button type="button" className="text-xs text-primary hover:underline" onClick={flow.openInBrowser}>
                {t('update.switchToBrowser')}
              </button>
              <Button variant="outline" onClick={flow.cancelDownload} data-testid="update-cancel">
                {t('update.cancelDownload')}
              </Button>
            </div>
          </div>
        )}

        {download.state === 'completed' && (
          <div className="mt-4 space-y-3" data-testid="update-completed">
            <div className="flex items-center gap-2 text-sm font-medium text-success">
              <CheckCircle2 className="h-4 w-4" />
              {t('update.completedTitle')}
            </div>
            <div className="flex justify-between text-xs text-muted-foreground">
              <span data-testid="update-file">{flow.fileName}</span>
              <span>{t('update.ready')}</span>
            </div>
            <div className="flex justify-end gap-2">
              {!forced && (
                <Button variant="outline" onClick={flow.close}>
                  {t('update.close')}
                </Button>
              )}
              <Button onClick={() => void flow.startInstaller()} disabled={busy} data-testid="update-run">
                {busy ? t('update.runningInstaller') : t('update.runInstaller')}
              </Button>
            </div>
            <p className="text-xs text-muted-foreground">
              {t('update.openFolderHint')}{' '}
              <button
                type="button"
                className="inline-flex items-center gap-1 text-primary hover:underline"
                onClick={flow.openDownloadsFolder}
              >
                <FolderOpen className="h-3 w-3" />
                {t('update.openFolder')}
              </button>
            </p>
          </div>
        )}

        {download.state === 'error' && (
          <div className="mt-4 space-y-3" data-testid="update-error">
            <div className="flex items-start gap-2 rounded-md bg-destructive/10 p-3 text-sm text-destructive">
              <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0" />
              <div>
                <div className="font-medium">{t('update.errorTitle')}</div>
                <div className="text-xs" data-testid="update-error-message">
                  {download.error || t('update.errorDefault')}
                </div>
              </div>
            </div>
            <div className="flex justify-end gap-2">
              <Button variant="outline" onClick={flow.openInBrowser}>
                {t('update.browserFallback')}
              </Button>
              <Button onClick={() => void flow.upgrade()} data-testid="update-retry">
                {t('update.retry')}
              </Button>
            </div>
          </div>
        )}

        {statusLine && (
          <p className="mt-3 flex items-center gap-2 text-xs text-muted-foreground" data-testid="update-status">
            <Loader2 className="h-3.5 w-3.5 animate-spin" />
            {statusLine}
          </p>
        )}
        {startError && (
          <p className="mt-3 rounded-md bg-destructive/10 p-2 text-xs text-destructive" data-testid="update-start-error">
            {startError}
          </p>
        )}
      </div>
    </div>
  );
}
