// What a version-check reply means for the user: offer the update, say the program is
// current (to a user who asked), or stay quiet.
import type { UpdateInfo } from '@/api/client-api';
import { isUpdatePostponed } from './snooze';
import { isSameVersion } from './version';

export type UpdateDecision = { kind: 'offer'; info: UpdateInfo } | { kind: 'current' } | { kind: 'quiet' };

export function decideUpdate(info: UpdateInfo | undefined | null, pageVersion: string, verbose: boolean, now = Date.now()): UpdateDecision {
  if (!info) return { kind: 'quiet' };
  if (!isSameVersion(info.latestVersion, pageVersion) && info.hasUpdate === true) {
    if (!verbose && info.forceUpdate !== true && isUpdatePostponed(String(info.latestVersion ?? ''), now)) return { kind: 'quiet' };
    return { kind: 'offer', info };
  }
  return verbose ? { kind: 'current' } : { kind: 'quiet' };
}
