// "Remind me later": an offered version stays quiet at start-up for 24 hours.
import { readText, updateSnoozeKey, writeText } from '@/lib/storage';

export const SNOOZE_MS = 86_400_000;

export function postponeUpdate(version: string, now = Date.now()): void {
  writeText(updateSnoozeKey(version), String(now + SNOOZE_MS));
}

/** True while a postponement of this version is running. */
export function isUpdatePostponed(version: string, now = Date.now()): boolean {
  const until = Number(readText(updateSnoozeKey(version)));
  return Number.isFinite(until) && now < until;
}
