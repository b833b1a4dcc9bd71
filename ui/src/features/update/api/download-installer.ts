// The built-in downloader: streams the installer straight from its address (no token, no
// time-out), reports progress through the meter and hands every chunk to a sink.
import { tNow } from '@/i18n/use-i18n';
import { expectedTotalBytes, megabytes, ProgressMeter, type ProgressView } from '../utils/progress';
import type { InstallerSink, KeptInstaller } from './installer-sink';

export interface DownloadStart {
  totalMb: string;
}

export interface DownloadOptions {
  url: string;
  fileSizeBytes?: number;
  sink: InstallerSink;
  signal: AbortSignal;
  onStart: (start: DownloadStart) => void;
  onProgress: (view: ProgressView) => void;
  now?: () => number;
}

export async function downloadInstaller(options: DownloadOptions): Promise<KeptInstaller> {
  const now = options.now ?? (() => performance.now());
  const { sink } = options;
  try {
    // Never kept in the web view's cache: a large installer would be written there too.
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
      await sink.write(value);
      const view = meter.next(received, now());
      if (view) options.onProgress(view);
    }
    return await sink.close();
  } catch (error) {
    sink.abandon();
    throw error;
  }
}
