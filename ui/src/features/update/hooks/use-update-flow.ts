// The update dialog's state: the offered release, the download with its progress, the start
// of the installer and the status line. One download at a time; a retry continues the one that
// broke off; closing the dialog by any means cancels it and forgets everything (the core then
// removes what it saved).
import { useCallback, useEffect, useRef, useState } from 'react';
import type { UpdateInfo } from '@/api/client-api';
import { tNow } from '@/i18n/use-i18n';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { downloadInstaller, newDownloadId, type KeptInstaller } from '../api/download-installer';
import { installerName } from '../utils/installer-name';
import type { ProgressView } from '../utils/progress';
import { postponeUpdate } from '../utils/snooze';

export type DownloadState = 'idle' | 'downloading' | 'completed' | 'error';

export const EXIT_AFTER_START_MS = 800;

export interface DownloadView {
  state: DownloadState;
  progress: number;
  receivedMb: string;
  totalMb: string;
  speedText: string;
  timeText: string;
  error: string | null;
}

const IDLE: DownloadView = { state: 'idle', progress: 0, receivedMb: '0.0', totalMb: '0.0', speedText: '', timeText: '', error: null };

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === 'string' ? error : '';
}

function timeText(view: ProgressView, previous: string): string {
  if (view.remainingSeconds === null) return previous;
  return view.remainingSeconds > 0 ? tNow('update.remaining', { seconds: view.remainingSeconds }) : tNow('update.almostDone');
}

export function useUpdateFlow() {
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [download, setDownload] = useState<DownloadView>(IDLE);
  const [busy, setBusy] = useState(false);
  const [statusLine, setStatusLine] = useState<string | null>(null);
  const [startError, setStartError] = useState<string | null>(null);
  const abort = useRef<AbortController | null>(null);
  const kept = useRef<KeptInstaller>(null);
  /** The download that broke off: a retry continues it under the same id. */
  const broken = useRef<string | null>(null);
  const busyRef = useRef(false);
  const isMac = DesktopBridge.isMac();

  const setBusyBoth = (value: boolean) => {
    busyRef.current = value;
    setBusy(value);
  };

  const fileName = info ? installerName(String(info.downloadUrl ?? ''), String(info.latestVersion ?? ''), isMac) : '';

  const forgetKept = () => {
    const current = kept.current;
    kept.current = null;
    if (current) void DesktopBridge.cancelInstallerDownload(current.downloadId);
  };

  const forgetBroken = () => {
    const current = broken.current;
    broken.current = null;
    if (current) void DesktopBridge.cancelInstallerDownload(current);
  };

  const reset = useCallback(() => {
    abort.current?.abort();
    abort.current = null;
    forgetKept();
    forgetBroken();
    setDownload(IDLE);
    setBusyBoth(false);
    setStatusLine(null);
    setStartError(null);
  }, []);

  useEffect(() => () => reset(), [reset]);

  const offer = useCallback((next: UpdateInfo) => setInfo(next), []);

  const close = useCallback(() => {
    reset();
    setInfo(null);
  }, [reset]);

  const postpone = useCallback(() => {
    if (info) postponeUpdate(String(info.latestVersion ?? ''));
    close();
  }, [info, close]);

  const started = useCallback(() => {
    if (isMac) {
      setStatusLine(tNow('update.startedMac'));
      return;
    }
    setStatusLine(tNow('update.started'));
    setTimeout(() => void DesktopBridge.exitApp(), EXIT_AFTER_START_MS);
  }, [isMac]);

  const startInstaller = useCallback(async () => {
    if (busyRef.current) return;
    setBusyBoth(true);
    setStartError(null);
    setStatusLine(tNow(isMac ? 'update.statusMountingMac' : 'update.statusLaunching'));
    try {
      const downloaded = kept.current;
      // A finished download is checked and placed once; afterwards it is found by its name.
      kept.current = null;
      const result = downloaded
        ? await DesktopBridge.finishInstallerDownload(downloaded.downloadId)
        : await DesktopBridge.runExistingInstaller(fileName);
      if (result.success) {
        started();
      } else {
        setStatusLine(null);
        setStartError(result.message);
      }
    } catch (error) {
      setStatusLine(null);
      setStartError(errorMessage(error) || tNow(isMac ? 'update.mountFailedMac' : 'update.launchFailed'));
    } finally {
      setBusyBoth(false);
    }
  }, [fileName, isMac, started]);

  const runDownload = useCallback(async () => {
    if (!info || abort.current) return;
    const controller = new AbortController();
    abort.current = controller;
    forgetKept();
    const downloadId = broken.current ?? newDownloadId();
    broken.current = null;
    setStartError(null);
    setDownload({ ...IDLE, state: 'downloading', speedText: tNow('update.speedCalculating'), timeText: tNow('update.connecting') });
    try {
      const result = await downloadInstaller({
        downloadId,
        url: String(info.downloadUrl ?? ''),
        fileName,
        fileSizeBytes: info.fileSizeBytes,
        signal: controller.signal,
        onStart: ({ totalMb }) => setDownload((view) => ({ ...view, totalMb })),
        onProgress: (view) =>
          setDownload((current) => ({
            ...current,
            progress: view.percent,
            receivedMb: view.receivedMb,
            speedText: tNow('update.speed', { speed: view.speed }),
            timeText: timeText(view, current.timeText),
          })),
      });
      if (controller.signal.aborted) return;
      abort.current = null;
      kept.current = result;
      setDownload((view) => ({ ...view, state: 'completed', progress: 100 }));
      setStatusLine(tNow(isMac ? 'update.statusDownloadedMac' : 'update.statusDownloaded'));
      await startInstaller();
    } catch (error) {
      if (abort.current === controller) abort.current = null;
      if (controller.signal.aborted) return;
      broken.current = downloadId;
      setDownload((view) => ({ ...view, state: 'error', error: errorMessage(error) || tNow('update.unknownError') }));
    }
  }, [info, fileName, isMac, startInstaller]);

  const upgrade = useCallback(async () => {
    setBusyBoth(true);
    setStatusLine(tNow(isMac ? 'update.statusCheckingMac' : 'update.statusChecking'));
    const existing = await DesktopBridge.runExistingInstaller(fileName);
    if (existing.success) {
      started();
      return;
    }
    setBusyBoth(false);
    setStatusLine(null);
    await runDownload();
  }, [fileName, isMac, runDownload, started]);

  const cancelDownload = useCallback(() => {
    abort.current?.abort();
    abort.current = null;
    setDownload(IDLE);
  }, []);

  const openInBrowser = useCallback(() => {
    if (info?.downloadUrl) void DesktopBridge.openExternalUrl(String(info.downloadUrl));
  }, [info]);

  return {
    info,
    fileName,
    download,
    busy,
    statusLine,
    startError,
    isMac,
    offer,
    close,
    postpone,
    upgrade,
    startInstaller,
    cancelDownload,
    openInBrowser,
    openDownloadsFolder: () => void DesktopBridge.openDownloadsFolder(),
  };
}

export type UpdateFlow = ReturnType<typeof useUpdateFlow>;
