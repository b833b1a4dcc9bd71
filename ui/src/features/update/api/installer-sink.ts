// Where the downloader's bytes go. In the desktop program they are handed to the native core
// in pieces of about 1 MiB as they arrive, as raw bytes on the shell's upload road, so the
// page never holds the whole installer; the core writes them to the Downloads folder and
// checks and starts the finished image. Outside the program there is nowhere to save them,
// and the sink drops them.
import { DesktopBridge } from '@/lib/desktop-bridge';

export const PIECE_BYTES = 1 << 20;

/** What the downloader keeps for the start of the installer: the core's download, or nothing. */
export type KeptInstaller = { downloadId: string } | null;

export interface InstallerSink {
  write(chunk: Uint8Array): Promise<void>;
  /** All bytes are in; answers what to start the installer with. */
  close(): Promise<KeptInstaller>;
  /** The download ended early: drop what was written. */
  abandon(): void;
}

function newDownloadId(): string {
  const random = globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random().toString(36).slice(2)}`;
  return `dl-${random}`;
}

/**
 * Pieces of at most PIECE_BYTES go to the core one at a time and in order, but the download
 * does not wait for a piece to land before it reads on: while one piece is on its way, the
 * next one fills. Only when that next piece is full does the writer wait, so at most two
 * pieces are held.
 */
export class NativeInstallerSink implements InstallerSink {
  private readonly downloadId = newDownloadId();
  private pending: Uint8Array[] = [];
  private pendingBytes = 0;
  private handedOver = false;
  private sent = 0;
  private abandoned = false;
  /** The piece on its way to the core (settled when nothing is). */
  private inFlight: Promise<void> = Promise.resolve();

  constructor(private readonly fileName: string) {}

  async write(chunk: Uint8Array): Promise<void> {
    // Small chunks are gathered into one piece. A larger one is sent as it came, in views of
    // at most a piece each (a reader that fell behind gets everything buffered meanwhile as
    // one chunk, of any size), so its bytes are never copied and no piece passes the bound.
    if (this.pendingBytes + chunk.length <= PIECE_BYTES) {
      this.pending.push(chunk);
      this.pendingBytes += chunk.length;
      if (this.pendingBytes === PIECE_BYTES) await this.handOver();
      return;
    }
    if (this.pendingBytes > 0) await this.handOver();
    let rest = chunk;
    while (rest.length >= PIECE_BYTES) {
      this.pending.push(rest.subarray(0, PIECE_BYTES));
      this.pendingBytes = PIECE_BYTES;
      rest = rest.subarray(PIECE_BYTES);
      await this.handOver();
    }
    if (rest.length > 0) {
      this.pending.push(rest);
      this.pendingBytes = rest.length;
    }
  }

  async close(): Promise<KeptInstaller> {
    // Even an empty download makes its (empty) file, so the core's check reports it.
    if (this.pendingBytes > 0 || !this.handedOver) await this.handOver();
    await this.inFlight;
    return { downloadId: this.downloadId };
  }

  abandon(): void {
    this.abandoned = true;
    // A piece still on its way would open the download again after the cancel: wait for it.
    void this.inFlight.catch(() => undefined).then(() => DesktopBridge.cancelInstallerDownload(this.downloadId));
  }

  /** Starts sending the pending bytes once the previous piece has landed; answers when it has. */
  private async handOver(): Promise<void> {
    // A piece of one chunk goes as it is; only gathered small chunks are copied together.
    let piece = this.pending[0] ?? new Uint8Array(0);
    if (this.pending.length > 1) {
      piece = new Uint8Array(this.pendingBytes);
      let at = 0;
      for (const chunk of this.pending) {
        piece.set(chunk, at);
        at += chunk.length;
      }
    }
    this.pending = [];
    this.pendingBytes = 0;
    this.handedOver = true;
    const previous = this.inFlight;
    this.inFlight = previous.then(() => this.send(piece));
    // Observed here so a failure between two writes is not reported as unhandled; the next
    // write or the close still sees it.
    this.inFlight.catch(() => undefined);
    await previous;
  }

  private async send(piece: Uint8Array): Promise<void> {
    if (this.abandoned) return;
    const written = await DesktopBridge.sendInstallerPiece(this.downloadId, this.fileName, piece);
    if (!written.success) throw new Error(written.message);
    this.sent += piece.length;
    // The core answers its running total: a piece lost on the way must fail the download.
    if (written.total !== this.sent) throw new Error(`安装包写入不完整 (${written.total} / ${this.sent})`);
  }
}

export class DiscardingSink implements InstallerSink {
  async write(): Promise<void> {}
  async close(): Promise<KeptInstaller> {
    return null;
  }
  abandon(): void {}
}

export function installerSink(fileName: string): InstallerSink {
  return DesktopBridge.isDesktopShell ? new NativeInstallerSink(fileName) : new DiscardingSink();
}
