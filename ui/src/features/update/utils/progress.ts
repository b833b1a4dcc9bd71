// The downloader's display arithmetic: the expected size, and a meter that turns the bytes
// received so far into percent, speed, remaining time and MB figures at most every 0.15 s.

/** The size assumed when neither the reply nor the version check names one. */
export const FALLBACK_TOTAL_BYTES = 4_140_000;
export const DISPLAY_INTERVAL_MS = 150;
const MIN_INTERVAL_SECONDS = 0.05;
const MB = 1_048_576;

export function expectedTotalBytes(contentLength: string | null, fileSizeBytes?: number): number {
  const header = Number(contentLength);
  if (contentLength !== null && contentLength.trim() !== '' && Number.isFinite(header) && header > 0) return header;
  if (typeof fileSizeBytes === 'number' && Number.isFinite(fileSizeBytes) && fileSizeBytes > 0) return fileSizeBytes;
  return FALLBACK_TOTAL_BYTES;
}

/** Bytes as MB with one decimal. */
export function megabytes(bytes: number): string {
  return (bytes / MB).toFixed(1);
}

export interface ProgressView {
  percent: number;
  /** MB/s with one decimal. */
  speed: string;
  /** Whole seconds left, a started second counting whole; 0 means almost done, null unknown
   *  (nothing arrived since the last display). */
  remainingSeconds: number | null;
  receivedMb: string;
}

export class ProgressMeter {
  private lastAt: number;
  private lastReceived: number;

  /** `alreadyReceived`: the bytes a resumed download starts from (not counted as speed). */
  constructor(
    readonly total: number,
    startedAt: number,
    alreadyReceived = 0,
  ) {
    this.lastAt = startedAt;
    this.lastReceived = alreadyReceived;
  }

  /** The new display after a chunk, or null while the last one is less than 0.15 s old. */
  next(received: number, now: number): ProgressView | null {
    const elapsedMs = now - this.lastAt;
    if (elapsedMs < DISPLAY_INTERVAL_MS && received !== this.total) return null;
    const seconds = Math.max(MIN_INTERVAL_SECONDS, elapsedMs / 1000);
    const bytesPerSecond = (received - this.lastReceived) / seconds;
    this.lastAt = now;
    this.lastReceived = received;
    const percent = Math.min(100, Math.max(1, Math.floor((received / this.total) * 100)));
    const left = this.total - received;
    const remainingSeconds = left <= 0 ? 0 : bytesPerSecond > 0 ? Math.ceil(left / bytesPerSecond) : null;
    return { percent, speed: (bytesPerSecond / MB).toFixed(1), remainingSeconds, receivedMb: megabytes(received) };
  }
}
