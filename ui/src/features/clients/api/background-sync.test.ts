// The silent background sync against a recording fake of the shell's bridge: which clients
// it writes, the fingerprints that skip an unchanged payload for six hours, retries of a
// failed client, and runs that do nothing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fnv1aHex } from '@/lib/fnv1a';
import { StorageKeys } from '@/lib/storage';
import { model, plan } from '@/test/client-fixtures';
import { fakeShell, type ShellCall as Call } from '@/test/fake-shell';
import type { PlanRecord } from '@/types/account';
import { SYNC_MAX_AGE_MS, createBackgroundSync } from './background-sync';

beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

afterEach(() => vi.restoreAllMocks());

describe('background sync', () => {
  const input = (plans: PlanRecord[]) => ({ plans, defaultPlanId: null, gatewayUrl: 'https://gw/v1', brandId: 'zarvo-ai', brandName: 'Zarvo AI' });
  const injected = (calls: Call[]) => calls.filter((c) => c.command === 'inject_client_configuration').map((c) => c.args.clientId);

  it('writes the three clients once, skips within six hours, and rewrites after a key change or the age limit', async () => {
    const calls = fakeShell({ inject_client_configuration: () => [] });
    let now = 1_000_000;
    const sync = createBackgroundSync(() => now);
    const plans = [plan('month_pro', { supportedModels: [model('gpt-6-sol'), model('gpt-image-2.5')] })];

    await sync(input(plans));
    expect(injected(calls)).toEqual(['codex', 'opencode', 'clawbot']);
    expect(calls[0]!.args.models).toEqual([{ id: 'gpt-6-sol', name: 'GPT-6-SOL' }]);
    const stored = JSON.parse(localStorage.getItem(StorageKeys.clientSyncFingerprints)!);
    const payload = JSON.stringify({ gateway: 'https://gw/v1', key: 'sk-month_pro', models: ['gpt-6-sol'], brandId: 'zarvo-ai', brandName: 'Zarvo AI' });
    expect(stored.codex).toEqual({ hash: fnv1aHex(`codex|${payload}`), syncedAt: 1_000_000 });

    now += SYNC_MAX_AGE_MS - 1;
    await sync(input(plans));
    expect(injected(calls)).toHaveLength(3);

    await sync(input([{ ...plans[0]!, apiKey: 'sk-new' }]));
    expect(injected(calls)).toHaveLength(6);

    now += SYNC_MAX_AGE_MS;
    await sync(input([{ ...plans[0]!, apiKey: 'sk-new' }]));
    expect(injected(calls)).toHaveLength(9);
  });

  it('a failed client keeps its old record and is retried next time', async () => {
    let fail = true;
    const calls = fakeShell({
      inject_client_configuration: (args) => {
        if (args.clientId === 'opencode' && fail) throw new Error('disk full');
        return [];
      },
    });
    const sync = createBackgroundSync(() => 5);
    await sync(input([plan('p')]));
    expect(Object.keys(JSON.parse(localStorage.getItem(StorageKeys.clientSyncFingerprints)!))).toEqual(['codex', 'clawbot']);
    fail = false;
    await sync(input([plan('p')]));
    expect(injected(calls)).toEqual(['codex', 'opencode', 'clawbot', 'opencode']);
  });

  it('does nothing without an eligible plan, and a second run during the first returns at once', async () => {
    const calls = fakeShell({ inject_client_configuration: () => [] });
    const sync = createBackgroundSync();
    await sync(input([plan('img', { modality: 'image' }), plan('nokey', { apiKey: undefined }), plan('blank', { apiKey: ' \t ' })]));
    expect(calls).toEqual([]);
    expect(localStorage.getItem(StorageKeys.clientSyncFingerprints)).toBeNull();

    const first = sync(input([plan('p')]));
    await sync(input([plan('p')]));
    await first;
    expect(injected(calls)).toEqual(['codex', 'opencode', 'clawbot']);
  });
});
