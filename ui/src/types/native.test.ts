// The records the page types against what the core really sends: each record command runs
// through the built executable's headless `invoke` in an empty home folder, and every record
// must carry exactly the keys of its page type, each with the value kind the type declares.
// The shapes below are typed from the page's interfaces, so a key added to, renamed in or
// dropped from either side fails here (at compile time for the page, at run time for the core).
// CTest names the executable in ZARVO_EXECUTABLE; a plain `vitest run` uses ../build/zarvo-ai.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { CodexQuickConfig, CodexRepairOutcome, DetectedClientInfo } from './native';

type Kind = 'string' | 'string or null' | 'boolean' | 'number';
type KindOf<V> = [V] extends [string]
  ? 'string'
  : [V] extends [string | null]
    ? 'string or null'
    : [V] extends [boolean]
      ? 'boolean'
      : [V] extends [number]
        ? 'number'
        : never;
/** Every key of T, each with the kind of its value: a missing or extra key does not compile. */
type Shape<T> = { [K in keyof T]-?: KindOf<T[K]> };

const detectedClientShape: Shape<DetectedClientInfo> = {
  id: 'string',
  name: 'string',
  installed: 'boolean',
  install_path: 'string or null',
  version: 'string or null',
  is_running: 'boolean',
  config_path: 'string or null',
  download_url: 'string',
  source: 'string or null',
};
const quickConfigShape: Shape<CodexQuickConfig> = { context_window_1m: 'boolean', auto_compact_limit: 'number' };
const repairShape: Shape<CodexRepairOutcome> = { success: 'boolean', message: 'string', rows: 'number', files: 'number' };

function kindMatches(value: unknown, kind: Kind): boolean {
  if (kind === 'string or null') return value === null || typeof value === 'string';
  return typeof value === kind;
}

const configured = process.env.ZARVO_EXECUTABLE;
const executable = configured || resolve(process.cwd(), '../build/zarvo-ai');
const home = mkdtempSync(join(tmpdir(), 'zarvo-records-'));
mkdirSync(join(home, '.codex'));

afterAll(() => rmSync(home, { recursive: true, force: true }));

function invoke(command: string, args: object = {}): unknown {
  const output = execFileSync(executable, ['invoke', command, JSON.stringify(args)], {
    env: { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: home, LANG: 'C.UTF-8' },
    encoding: 'utf8',
    timeout: 60_000,
  });
  return JSON.parse(output);
}

// Without a build there is nothing to compare with; under CTest the executable is always named.
describe.skipIf(!configured && !existsSync(executable))('records of the core', () => {
  const cases: { command: string; args?: object; shape: Record<string, Kind>; list?: boolean }[] = [
    { command: 'detect_installed_clients', args: { customPaths: {} }, shape: detectedClientShape, list: true },
    { command: 'load_codex_quick_config', shape: quickConfigShape },
    { command: 'repair_codex_session_visibility', args: { brandId: null }, shape: repairShape },
  ];

  it.each(cases)('$command sends exactly the keys of the page type', { timeout: 120_000 }, ({ command, args, shape, list }) => {
    const reply = invoke(command, args);
    const records = list ? (reply as unknown[]) : [reply];
    expect(records.length).toBeGreaterThan(0);
    for (const record of records) {
      expect(Object.keys(record as object).sort()).toEqual(Object.keys(shape).sort());
      for (const [key, kind] of Object.entries(shape)) {
        expect(kindMatches((record as Record<string, unknown>)[key], kind), `${command}.${key} is ${kind}`).toBe(true);
      }
    }
  });
});
