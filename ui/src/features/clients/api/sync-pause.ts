// Clients the background sync must leave alone: a client whose configuration snapshot was
// restored keeps the restored files until the user launches or configures it again. The set
// persists in local storage so that a restart does not undo the restore either.
import { StorageKeys, readJson, writeJson } from '@/lib/storage';

export function readSyncPauses(): string[] {
  const stored = readJson<unknown>(StorageKeys.clientSyncPaused);
  return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === 'string') : [];
}

export function isSyncPaused(clientId: string): boolean {
  return readSyncPauses().includes(clientId);
}

/** Pauses or resumes one client; gives the whole paused set after the change. */
export function setSyncPaused(clientId: string, paused: boolean): string[] {
  const others = readSyncPauses().filter((id) => id !== clientId);
  const next = paused ? [...others, clientId] : others;
  writeJson(StorageKeys.clientSyncPaused, next);
  return next;
}
