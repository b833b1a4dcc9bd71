// The downloader against a loopback server, with the shell's raw piece upload and the core's
// commands answered by a recording bridge: bytes arrive whole and in order, in bounded
// pieces; failures and cancellation drop the core's download.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { startServer, type TestServer } from '@/test/loopback-server';
import { downloadInstaller } from './download-installer';
import { NativeInstallerSink, PIECE_BYTES, type InstallerSink } from './installer-sink';

let server: TestServer | null = null;
afterEach(async () => {
  await server?.close();
  server = null;
  delete window.__ZARVO_BRIDGE__;
});

function payload(size: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 1) bytes[i] = (i * 7 + (i >> 9)) & 0xff;
  return bytes;
}

/** Serves `bytes` in 64 KiB writes, with or without content-length, or fails half way. */
async function serveBytes(bytes: Uint8Array, mode: 'length' | 'no-length' | 'break' | 404 = 'length') {
  server = await startServer((_request, response) => {
    if (mode === 404) return void response.writeHead(404).end('missing');
    response.writeHead(200, mode === 'length' ? { 'content-length': String(bytes.length) } : {});
    const end = mode === 'break' ? bytes.length >> 1 : bytes.length;
    for (let at = 0; at < end; at += 65_536) response.write(bytes.subarray(at, Math.min(end, at + 65_536)));
    if (mode === 'break') response.destroy();
    else response.end();
  });
  return `${server.origin}/downloads/Zarvo-AI-Setup-1.0.27.exe`;
}

/** A bridge that answers raw pieces and the commands as the shell and the core do, keeping
 *  the bytes (a copy: the page may reuse nothing it handed over, but must not rely on it). */
function recordingBridge() {
  const files = new Map<string, Buffer>();
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const pieces: { downloadId: string; fileName: string; size: number }[] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    calls.push({ command, args });
    const id = String(args.downloadId);
    if (command === 'finish_installer_download') return `已成功挂载安装镜像: /home/u/Downloads/${id}`;
    return null;
  });
  const sendInstallerPiece = vi.fn(async (downloadId: string, fileName: string, bytes: Uint8Array): Promise<unknown> => {
    calls.push({ command: 'piece', args: { downloadId, fileName } });
    pieces.push({ downloadId, fileName, size: bytes.length });
    files.set(downloadId, Buffer.concat([files.get(downloadId) ?? Buffer.alloc(0), Buffer.from(bytes)]));
    return { success: true, total: files.get(downloadId)!.length };
  });
  window.__ZARVO_BRIDGE__ = { invoke, sendInstallerPiece };
  return { files, calls, pieces, invoke, sendInstallerPiece };
}

function run(url: string, sink: InstallerSink, signal = new AbortController().signal, fileSizeBytes?: number) {
  const progress: number[] = [];
  const totals: string[] = [];
  let clock = 0;
  const done = downloadInstaller({
    url,
    fileSizeBytes,
    sink,
    signal,
    onStart: ({ totalMb }) => totals.push(totalMb),
    onProgress: (view) => progress.push(view.percent),
    // Every chunk is 0.2 s after the last, so each one updates the display.
    now: () => (clock += 200),
  });
  return { done, progress, totals };
}

describe('streamed download into the core', () => {
  it('hands the whole file over in pieces of about 1 MiB and reports progress to 100 %', async () => {
    const bytes = payload(3 * PIECE_BYTES + 12_345);
    const url = await serveBytes(bytes);
    const bridge = recordingBridge();
    const { done, progress, totals } = run(url, new NativeInstallerSink('Zarvo-AI-Setup-1.0.27.exe'));
    const kept = await done;

    expect(kept).toEqual({ downloadId: expect.stringMatching(/^dl-[A-Za-z0-9-]+$/) });
    expect(bridge.files.get(kept!.downloadId)!.equals(Buffer.from(bytes))).toBe(true);
    const { pieces } = bridge;
    expect(pieces.length).toBeGreaterThanOrEqual(3);
    const sizes = pieces.map((piece) => piece.size);
    for (const piece of pieces) expect(piece).toMatchObject({ downloadId: kept!.downloadId, fileName: 'Zarvo-AI-Setup-1.0.27.exe' });
    // Nothing went through the text command.
    expect(bridge.invoke).not.toHaveBeenCalledWith('append_installer_chunk', expect.anything());
    // The server's small chunks are gathered: no piece passes the bound, few fall short of it.
    for (const size of sizes) expect(size).toBeLessThanOrEqual(PIECE_BYTES);
    expect(sizes.filter((size) => size < PIECE_BYTES / 2).length).toBeLessThanOrEqual(1);
    expect(totals).toEqual(['3.0']);
    expect(progress.at(-1)).toBe(100);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
  }, 30_000);

  it('reads on while a piece is on its way, but sends one piece at a time and in order', async () => {
    const bytes = payload(5 * PIECE_BYTES + 777);
    const url = await serveBytes(bytes);
    const bridge = recordingBridge();
    const answer = bridge.sendInstallerPiece.getMockImplementation()!;
    let onTheirWay = 0;
    let mostAtOnce = 0;
    bridge.sendInstallerPiece.mockImplementation(async (downloadId, fileName, bytes) => {
      onTheirWay += 1;
      mostAtOnce = Math.max(mostAtOnce, onTheirWay);
      // A slow core: the page keeps reading meanwhile, so the next piece is full on arrival.
      await new Promise((resolve) => setTimeout(resolve, 40));
      onTheirWay -= 1;
      return answer(downloadId, fileName, bytes);
    });
    const sink = new NativeInstallerSink('x.exe');
    const write = sink.write.bind(sink);
    let writesDuringSends = 0;
    sink.write = async (chunk) => {
      if (onTheirWay > 0) writesDuringSends += 1;
      await write(chunk);
    };
    const kept = await run(url, sink).done;

    expect(bridge.files.get(kept!.downloadId)!.equals(Buffer.from(bytes))).toBe(true);
    expect(mostAtOnce).toBe(1);
    expect(writesDuringSends).toBeGreaterThan(0);
  }, 30_000);

  it('gathers small chunks and cuts a large one at the bound, keeping the bytes in order', async () => {
    const bridge = recordingBridge();
    const sink = new NativeInstallerSink('x.exe');
    const bytes = payload(4 * PIECE_BYTES + 500_000);
    const cuts = [0, 300_000, 600_000, PIECE_BYTES + 600_000, 4 * PIECE_BYTES + 100_000, bytes.length];
    for (let i = 1; i < cuts.length; i += 1) await sink.write(bytes.subarray(cuts[i - 1], cuts[i]));
    const kept = await sink.close();
    // 300 000 + 300 000 gathered; a whole piece goes alone; a chunk of two and a half
    // pieces is cut in two, its rest gathered with the last small chunk.
    expect(bridge.pieces.map((piece) => piece.size)).toEqual([
      600_000,
      PIECE_BYTES,
      PIECE_BYTES,
      PIECE_BYTES,
      PIECE_BYTES - 500_000 + 400_000,
    ]);
    expect(bridge.files.get(kept!.downloadId)!.equals(Buffer.from(bytes))).toBe(true);
  });

  it('measures a reply without content-length against the announced size', async () => {
    const url = await serveBytes(payload(200_000), 'no-length');
    recordingBridge();
    const { done, totals } = run(url, new NativeInstallerSink('x.exe'), undefined, 2_097_152);
    await done;
    expect(totals).toEqual(['2.0']);
  });

  it.each([
    ['an error status', 404 as const, '网络响应异常 (HTTP 404)'],
    ['a transfer that breaks half way', 'break' as const, undefined],
  ])('fails on %s and drops the core download', async (_what, mode, message) => {
    const url = await serveBytes(payload(2 * PIECE_BYTES + 5), mode);
    const bridge = recordingBridge();
    const { done } = run(url, new NativeInstallerSink('x.exe'));
    const failure = await done.then(
      () => null,
      (error: Error) => error,
    );
    expect(failure).toBeInstanceOf(Error);
    if (message) expect(failure!.message).toBe(message);
    await vi.waitFor(() => expect(bridge.calls.at(-1)?.command).toBe('cancel_installer_download'));
  });

  it.each([
    ['reports a different total than was sent', async () => ({ success: true, total: 1 }), /安装包写入不完整 \(1 \/ /],
    ['refuses the piece', async () => ({ success: false, message: '写入安装镜像失败: No space left on device' }), /No space left/],
    ['cannot be reached', () => Promise.reject(new TypeError('Load failed')), /Load failed/],
  ])('fails when the core %s', async (_what, reply, message) => {
    const url = await serveBytes(payload(PIECE_BYTES + 10));
    const bridge = recordingBridge();
    bridge.sendInstallerPiece.mockImplementation(reply);
    const { done } = run(url, new NativeInstallerSink('x.exe'));
    await expect(done).rejects.toThrow(message);
    await vi.waitFor(() => expect(bridge.calls.at(-1)?.command).toBe('cancel_installer_download'));
  });

  it('cancels only after the piece on its way has landed', async () => {
    const url = await serveBytes(payload(3 * PIECE_BYTES));
    const bridge = recordingBridge();
    const answer = bridge.sendInstallerPiece.getMockImplementation()!;
    let release: () => void = () => undefined;
    bridge.sendInstallerPiece.mockImplementationOnce(async (downloadId, fileName, bytes) => {
      await new Promise<void>((resolve) => (release = resolve));
      return answer(downloadId, fileName, bytes);
    });
    const controller = new AbortController();
    const sink = new NativeInstallerSink('x.exe');
    const write = sink.write.bind(sink);
    sink.write = async (chunk) => {
      await write(chunk);
      if (bridge.sendInstallerPiece.mock.calls.length > 0) controller.abort();
    };
    await expect(run(url, sink, controller.signal).done).rejects.toThrow();
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(bridge.sendInstallerPiece).toHaveBeenCalledTimes(1);
    expect(bridge.invoke).not.toHaveBeenCalled();
    release();
    await vi.waitFor(() => expect(bridge.calls.map((c) => c.command)).toEqual(['piece', 'cancel_installer_download']));
  });

  it('stops on cancel and drops the core download', async () => {
    const url = await serveBytes(payload(4 * PIECE_BYTES));
    const bridge = recordingBridge();
    const controller = new AbortController();
    const sink = new NativeInstallerSink('x.exe');
    const write = sink.write.bind(sink);
    sink.write = async (chunk) => {
      await write(chunk);
      controller.abort();
    };
    await expect(run(url, sink, controller.signal).done).rejects.toThrow();
    await vi.waitFor(() => expect(bridge.calls.at(-1)?.command).toBe('cancel_installer_download'));
  });
});
