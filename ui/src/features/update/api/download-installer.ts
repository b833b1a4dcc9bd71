// The built-in downloader. In the desktop program the native core fetches the installer itself
// (straight into the Downloads folder, through the user's proxy, so neither the page nor the
// web view holds it) and reports its progress as window events; another try under the same id
// continues where a broken transfer stopped. Outside the program the page reads the installer
// only to show the progress, keeping nothing, as there is nowhere to save it.
import { tNow } from '@/i18n/use-i18n';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { PageEvents } from '@/lib/events';
import { isPlainObject } from '@/lib/storage';
import { expectedTotalBytes, megabytes, ProgressMeter, type ProgressView } from '../utils/progress';

/** What the downloader keeps for the start of the installer: the core's download, or nothing. */
export type KeptInstaller = { downloadId: string } | null;

export interface DownloadStart {
  totalMb: string;
}

export interface DownloadOptions {
  /** Names the core's download; the same id again continues it. */
  downloadId: string;
  url: string;
  fileName: string;
  fileSizeBytes?: number;
  signal: AbortSignal;
  onStart: (start: DownloadStart) => void;
  onProgress: (view: ProgressView) => void;
  now?: () => number;
}

export function newDownloadId(): string {
  const random = globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random().toString(36).slice(2)}`;
  return `dl-${random}`;
}

export function downloadInstaller(options: DownloadOptions): Promise<KeptInstaller> {
  return DesktopBridge.isDesktopShell ? downloadInCore(options) : readInPage(options);
}

function aborted(): DOMException {
  return new DOMException('下载已取消', 'AbortError');
}

async function downloadInCore(options: DownloadOptions): Promise<KeptInstaller> {
  const now = options.now ?? (() => performance.now());
  let meter: ProgressMeter | null = null;
  const onProgressEvent = (event: Event) => {
    const detail: unknown = (event as CustomEvent).detail;
    if (!isPlainObject(detail) || detail.downloadId !== options.downloadId) return;
    const received = Number(detail.received);
    if (!Number.isFinite(received) || received < 0) return;
    if (!meter) {
      // The first event comes as the reply arrives: the size is known from then on.
      const total = typeof detail.total === 'number' ? String(detail.total) : null;
      const expected = expectedTotalBytes(total, options.fileSizeBytes);
      options.onStart({ totalMb: megabytes(expected) });
      meter = new ProgressMeter(expected, now(), received);
      return;
    }
    const view = meter.next(received, now());
    if (view) options.onProgress(view);
  };
  const cancel = () => void DesktopBridge.cancelInstallerDownload(options.downloadId);
  if (options.signal.aborted) throw aborted();
  window.addEventListener(PageEvents.installerProgress, onProgressEvent);
  options.signal.addEventListener('abort', cancel);
  try {
    const result = await DesktopBridge.downloadInstaller(options.downloadId, options.url, options.fileName, options.fileSizeBytes);
    if (options.signal.aborted) throw aborted();
    if (!result.success) throw new Error(result.message);
    return { downloadId: options.downloadId };
  } finally {
    window.removeEventListener(PageEvents.installerProgress, onProgressEvent);
    options.signal.removeEventListener('abort', cancel);
  }
}

async function readInPage(options: DownloadOptions): Promise<KeptInstaller> {
  const now = options.now ?? (() => performance.now());
  // Never kept in the browser's cache: a large installer would be written there too.
  const response = await fetch(options.url, { signal: options.signal, cache: 'no-store' });
  if (!response.ok) throw new Error(tNow('update.httpError', { status: response.status }));
  const reader = response.body?.getReader();
  if (!reader) throw new Error(tNow('update.noStream'));
  const total = expectedTotalBytes(response.headers.get('content-length'), options.fileSizeBytes);
  options.onStart({ totalMb: megabytes(total) });
  const meter = new ProgressMeter(total, now());
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    received += value.length;
    const view = meter.next(received, now());
    if (view) options.onProgress(view);
  }
  return null;
}
