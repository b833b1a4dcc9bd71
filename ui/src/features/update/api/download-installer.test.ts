// The downloader. In the desktop program: the core's download command answered by a fake
// shell that sends progress events as the core does; the page shows only its own download's
// events, passes the announced size, reports the core's failure and cancels the core's
// download when the user cancels. Outside it: the installer read from a loopback server for
// the progress only.
import { afterEach, describe, expect, it } from 'vitest';
import { PageEvents } from '@/lib/events';
import { fakeShell } from '@/test/fake-shell';
import { startServer, type TestServer } from '@/test/loopback-server';
import { downloadInstaller, newDownloadId } from './download-installer';

let server: TestServer | null = null;
afterEach(async () => {
  await server?.close();
  server = null;
  delete window.__ZARVO_BRIDGE__;
});

const MB = 1_048_576;

function progressEvent(downloadId: string, received: number, total: number | null) {
  window.dispatchEvent(new CustomEvent(PageEvents.installerProgress, { detail: { downloadId, received, total } }));
}

function run(downloadId: string, url: string, signal = new AbortController().signal, fileSizeBytes?: number) {
  const progress: { percent: number; receivedMb: string }[] = [];
  const totals: string[] = [];
  let clock = 0;
  const done = downloadInstaller({
    downloadId,
    url,
    fileName: 'Zarvo-AI-Setup-1.0.27.exe',
    fileSizeBytes,
    signal,
    onStart: ({ totalMb }) => totals.push(totalMb),
    onProgress: (view) => progress.push({ percent: view.percent, receivedMb: view.receivedMb }),
    // Every event is 0.2 s after the last, so each one updates the display.
    now: () => (clock += 200),
  });
  return { done, progress, totals };
}

describe('download by the core', () => {
  it('asks the core to download, shows its own progress events and keeps the download id', async () => {
    const calls = fakeShell({
      download_installer: ({ downloadId }) => {
        const id = String(downloadId);
        progressEvent(id, 0, 4 * MB);
        progressEvent('dl-another', 3 * MB, 4 * MB);
        progressEvent(id, MB, 4 * MB);
        progressEvent(id, 4 * MB, 4 * MB);
        return 4 * MB;
      },
    });
    const { done, progress, totals } = run('dl-1', 'https://dl.example/Zarvo-AI-Setup-1.0.27.exe', undefined, 3 * MB);
    await expect(done).resolves.toEqual({ downloadId: 'dl-1' });
    expect(calls).toEqual([
      {
        command: 'download_installer',
        args: {
          downloadId: 'dl-1',
          downloadUrl: 'https://dl.example/Zarvo-AI-Setup-1.0.27.exe',
          fileName: 'Zarvo-AI-Setup-1.0.27.exe',
          fileSizeBytes: 3 * MB,
        },
      },
    ]);
    // The server's size wins over the announced one; the other download's event is not ours.
    expect(totals).toEqual(['4.0']);
    expect(progress).toEqual([
      { percent: 25, receivedMb: '1.0' },
      { percent: 100, receivedMb: '4.0' },
    ]);
  });

  it('measures against the announced size, or the fallback, when the server names none', async () => {
    for (const [announced, expected] of [
      [2 * MB, '2.0'],
      [undefined, '3.9'],
    ] as const) {
      const calls = fakeShell({
        download_installer: ({ downloadId }) => {
          progressEvent(String(downloadId), 0, null);
          return 1;
        },
      });
      const { done, totals } = run('dl-2', 'https://dl.example/x.exe', undefined, announced);
      await done;
      expect(totals).toEqual([expected]);
      expect(calls[0]!.args.fileSizeBytes).toBe(announced ?? null);
    }
  });

  it('shows a resumed download from where it stands, without counting the saved part as speed', async () => {
    fakeShell({
      download_installer: ({ downloadId }) => {
        progressEvent(String(downloadId), 2 * MB, 4 * MB);
        progressEvent(String(downloadId), 3 * MB, 4 * MB);
        return 4 * MB;
      },
    });
    const progress: string[] = [];
    let clock = 0;
    await downloadInstaller({
      downloadId: 'dl-resumed',
      url: 'https://dl.example/x.exe',
      fileName: 'x.exe',
      signal: new AbortController().signal,
      onStart: () => undefined,
      onProgress: (view) => progress.push(`${view.percent}% ${view.speed}`),
      now: () => (clock += 1000),
    });
    expect(progress).toEqual(['75% 1.0']);
  });

  it("fails with the core's message", async () => {
    fakeShell({
      download_installer: () => {
        throw new Error('下载中断: 已收到 1 / 2 字节');
      },
    });
    await expect(run('dl-3', 'https://dl.example/x.exe').done).rejects.toThrow('下载中断: 已收到 1 / 2 字节');
  });

  it("cancels the core's download when the user cancels, and ends at once", async () => {
    let finish: (value: unknown) => void = () => undefined;
    const calls = fakeShell({
      download_installer: () => new Promise((resolve) => (finish = resolve)),
      cancel_installer_download: () => {
        finish(null);
        throw new Error('下载已取消');
      },
    });
    const controller = new AbortController();
    const { done } = run('dl-4', 'https://dl.example/x.exe', controller.signal);
    await new Promise((resolve) => setTimeout(resolve, 0));
    controller.abort();
    await expect(done).rejects.toThrow('下载已取消');
    expect(calls.map((call) => call.command)).toEqual(['download_installer', 'cancel_installer_download']);
    expect(calls[1]!.args).toEqual({ downloadId: 'dl-4' });
  });

  it('makes ids the core accepts', () => {
    const id = newDownloadId();
    expect(id).toMatch(/^dl-[A-Za-z0-9_-]{1,61}$/);
    expect(newDownloadId()).not.toBe(id);
  });
});

describe('outside the desktop program', () => {
  async function serve(size: number, status = 200) {
    server = await startServer((_request, response) => {
      if (status !== 200) return void response.writeHead(status).end('missing');
      response.writeHead(200, { 'content-length': String(size) });
      const bytes = new Uint8Array(size);
      for (let at = 0; at < size; at += 65_536) response.write(bytes.subarray(at, Math.min(size, at + 65_536)));
      response.end();
    });
    return `${server.origin}/downloads/x.exe`;
  }

  it('reads the installer for the progress and keeps nothing', async () => {
    const url = await serve(3 * MB);
    const { done, progress, totals } = run('dl-5', url);
    await expect(done).resolves.toBeNull();
    expect(totals).toEqual(['3.0']);
    expect(progress.at(-1)?.percent).toBe(100);
  });

  it('fails on an error status', async () => {
    const url = await serve(0, 404);
    await expect(run('dl-6', url).done).rejects.toThrow('网络响应异常 (HTTP 404)');
  });
});
