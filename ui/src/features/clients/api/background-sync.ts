// The silent re-configuration after a subscription load: Codex, OpenCode and OpenClaw get the
// sync plan's gateway, key and models again when that payload changed or its last write is
// six hours old, except clients paused since a restore. Fingerprints of what was written
// persist in local storage. A run belongs to the session whose load started it: once another
// session has begun, it writes no further client and no fingerprint.
import { DesktopBridge } from '@/lib/desktop-bridge';
import { fnv1aHex } from '@/lib/fnv1a';
import { ANY_SESSION, type SessionCheck } from '@/lib/session-check';
import { StorageKeys, isPlainObject, readJson, writeJson } from '@/lib/storage';
import type { PlanRecord } from '@/types/account';
import type { ClientId } from '@/types/native';
import { pickSyncPlan, textModelItems, usableKey } from '../utils/plan-choice';
import { isSyncPaused } from './sync-pause';

export const SYNC_CLIENT_IDS: readonly ClientId[] = ['codex', 'opencode', 'clawbot'];
export const SYNC_MAX_AGE_MS = 6 * 60 * 60 * 1000;

export interface SyncFingerprint {
  hash: string;
  syncedAt: number;
}

export interface SyncInput {
  plans: readonly PlanRecord[];
  defaultPlanId: string | null;
  gatewayUrl: string;
  brandId: string;
  brandName?: string | null;
}

export function readFingerprints(): Record<string, SyncFingerprint> {
  const stored = readJson<unknown>(StorageKeys.clientSyncFingerprints);
  const map: Record<string, SyncFingerprint> = {};
  if (!isPlainObject(stored)) return map;
  for (const [id, record] of Object.entries(stored)) {
    if (isPlainObject(record) && typeof record.hash === 'string' && typeof record.syncedAt === 'number') {
      map[id] = { hash: record.hash, syncedAt: record.syncedAt };
    }
  }
  return map;
}

/** One sync run at a time per store; a second call while one runs returns at once. */
export function createBackgroundSync(now: () => number = Date.now) {
  let running = false;

  return async function syncClientConfigsInBackground(input: SyncInput, current: SessionCheck = ANY_SESSION): Promise<void> {
    if (running || !current()) return;
    running = true;
    try {
      const plan = pickSyncPlan(input.plans, input.defaultPlanId);
      const key = usableKey(plan?.apiKey);
      if (!plan || !key) return;
      const startedAt = now();
      const models = textModelItems(plan);
      const payload = JSON.stringify({
        gateway: input.gatewayUrl,
        key,
        models: models.map((model) => model.id),
        brandId: input.brandId,
        brandName: input.brandName ?? '',
      });
      const fingerprints = readFingerprints();
      for (const clientId of SYNC_CLIENT_IDS) {
        // Read per client: a restore that finishes while this run waits still counts.
        if (isSyncPaused(clientId)) continue;
        const hash = fnv1aHex(`${clientId}|${payload}`);
        const last = fingerprints[clientId];
        if (last && last.hash === hash && startedAt - last.syncedAt < SYNC_MAX_AGE_MS) continue;
        // The previous client's write may have outlasted the session.
        if (!current()) return;
        const result = await DesktopBridge.injectClientConfig(clientId, input.gatewayUrl, key, models, input.brandId, input.brandName ?? '');
        if (result.success) {
          fingerprints[clientId] = { hash, syncedAt: startedAt };
        } else {
          console.warn(`后台静默同步 ${clientId} 配置失败:`, result.message);
        }
      }
      // A sign-out cleared the fingerprints; writing this run's back would bring them back.
      if (current()) writeJson(StorageKeys.clientSyncFingerprints, fingerprints);
    } finally {
      running = false;
    }
  };
}
