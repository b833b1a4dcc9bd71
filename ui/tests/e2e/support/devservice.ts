// Starts the local relay stand-in on a free loopback port with a throw-away state file and
// waits for its "listening" line.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { projectVersion } from '../../../project-version';

// Without URL resolution: under jsdom the global URL resolves against the test page, not the file.
const here = dirname(fileURLToPath(import.meta.url));

export interface RunningService {
  origin: string;
  child: ChildProcess;
  stop: () => Promise<void>;
}

const START_TIMEOUT_MS = 30_000;

export interface DevserviceOptions {
  /** The release the version check announces; by default the page's own, so no update is offered. */
  latestVersion?: string;
  extraArgs?: string[];
}

export async function startDevservice(options: DevserviceOptions = {}): Promise<RunningService> {
  const dir = resolve(here, '../../../../devservice');
  const data = join(mkdtempSync(join(tmpdir(), 'zarvo-e2e-')), 'state.json');
  const child = spawn(
    process.execPath,
    [
      '--import',
      'tsx',
      'src/main.ts',
      '--port',
      '0',
      '--data',
      data,
      '--reset',
      '--latest-version',
      options.latestVersion ?? `v${projectVersion()}`,
      ...(options.extraArgs ?? []),
    ],
    {
      cwd: dir,
      stdio: ['ignore', 'pipe', 'pipe'],
    },
  );
  let errors = '';
  child.stderr?.on('data', (chunk) => (errors += String(chunk)));

  const origin = await new Promise<string>((resolveOrigin, reject) => {
    const timer = setTimeout(() => reject(new Error(`devservice did not start: ${errors}`)), START_TIMEOUT_MS);
    let out = '';
    child.stdout?.on('data', (chunk) => {
      out += String(chunk);
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolveOrigin(match[1]!);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`devservice exited with ${code}: ${errors}`));
    });
  });

  const stop = () =>
    new Promise<void>((done) => {
      if (child.exitCode !== null) return done();
      child.once('exit', () => done());
      child.kill('SIGTERM');
    });
  return { origin, child, stop };
}
