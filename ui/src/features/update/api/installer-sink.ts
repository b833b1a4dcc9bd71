// Where the downloader's bytes go. In the desktop program they are handed to the native core
// in pieces of about 1 MiB as they arrive, so the page never holds the whole installer; the
// core writes them to the Downloads folder and checks and starts the finished image. Outside
// the program there is nowhere to save them, and the sink drops them.
import { DesktopBridge } from '@/lib/desktop-bridge';

export const PIECE_BYTES = 1 << 20;
// String.fromCharCode takes its bytes as arguments: keep each call well below the limit.
const ENCODE_SLICE = 32_768;

/** Standard Base64 of the bytes, converted in slices. */
export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let at = 0; at < bytes.length; at += ENCODE_SLICE) {
    binary += String.fromCharCode(...bytes.subarray(at, at + ENCODE_SLICE));
  }
  return btoa(binary);
}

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

export class NativeInstallerSink implements InstallerSink {
  private readonly downloadId = newDownloadId();
  private pending: Uint8Array[] = [];
  private pendingBytes = 0;
  private sent = 0;

  constructor(private readonly fileName: string) {}

  async write(chunk: Uint8Array): Promise<void> {
    this.pending.push(chunk);
    this.pendingBytes += chunk.length;
    if (this.pendingBytes >= PIECE_BYTES) await this.flush();
  }

  async close(): Promise<KeptInstaller> {
    // Even an empty download makes its (empty) file, so the core's check reports it.
    if (this.pendingBytes > 0 || this.sent === 0) await this.flush();
    return { downloadId: this.downloadId };
  }

  abandon(): void {
    void DesktopBridge.cancelInstallerDownload(this.downloadId);
  }

  private async flush(): Promise<void> {
    const piece = new Uint8Array(this.pendingBytes);
    let at = 0;
    for (const chunk of this.pending) {
      piece.set(chunk, at);
      at += chunk.length;
    }
    this.pending = [];
    this.pendingBytes = 0;
    const written = await DesktopBridge.appendInstallerChunk(this.downloadId, this.fileName, toBase64(piece));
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
