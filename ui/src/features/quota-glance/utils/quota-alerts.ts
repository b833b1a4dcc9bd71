// When the desktop is told about the default plan's 5-hour window: once when its share falls
// below 20 %, once below 5 %, and once when a used-up window has refilled. The window rolls, so
// the share wobbles by a point or two as old requests drop out; a threshold is armed again only
// after a real refill, a climb of at least ten points over it (a new window or a refill bought
// in the wallet), so each is announced once per window. The memory of each plan survives a
// restart, so a restart announces nothing twice.
import { translate, type TranslationKey } from '@/i18n/translate';
import { StorageKeys, isPlainObject, readJson, writeJson } from '@/lib/storage';
import { planFigures, type PlanGlance } from './tray-status';

export type QuotaAlert = 'below20' | 'below5' | 'refilled';

/** The thresholds, most severe last. */
export const ALERT_LEVELS: readonly number[] = [20, 5];

/** How far the share must climb over a threshold (or over nothing, for a used-up window)
 *  before it counts as refilled rather than as the rolling window's wobble. */
export const REARM_MARGIN = 10;

export interface AlertMemory {
  /** Thresholds already announced in the current window. */
  fired: number[];
  /** The window was used up when last seen. */
  exhausted: boolean;
}

const FRESH: AlertMemory = { fired: [], exhausted: false };

/** The next memory of a plan whose share is now `percent` (whole), and what to announce. */
export function stepAlerts(memory: AlertMemory | undefined, percent: number): { memory: AlertMemory; alert: QuotaAlert | null } {
  const before = memory ?? FRESH;
  const below = ALERT_LEVELS.filter((level) => percent < level);
  const exhausted = before.exhausted ? percent < REARM_MARGIN : percent <= 0;
  if (before.exhausted && !exhausted) {
    // The thresholds the refilled share is still under count as told: the refill says it all.
    return { memory: { fired: below, exhausted }, alert: 'refilled' };
  }
  const fired = before.fired.filter((level) => percent < level + REARM_MARGIN);
  const crossed = below.filter((level) => !fired.includes(level));
  const next = { fired: [...fired, ...crossed].sort((a, b) => b - a), exhausted };
  if (crossed.length === 0) return { memory: next, alert: null };
  // Several at once (a first sight at 3 %) make one notification, the most severe.
  return { memory: next, alert: Math.min(...crossed) <= 5 ? 'below5' : 'below20' };
}

const TITLES: Record<QuotaAlert, TranslationKey> = {
  below20: 'desktopQuota.below20Title',
  below5: 'desktopQuota.below5Title',
  refilled: 'desktopQuota.refilledTitle',
};

export interface DesktopNotice {
  id: string;
  title: string;
  body: string;
}

/** One notification per plan on the desktop: a newer one replaces the older. */
export function alertNotice(alert: QuotaAlert, glance: PlanGlance, locale: string): DesktopNotice {
  return { id: `quota-${glance.id}`, title: translate(TITLES[alert], locale), body: planFigures(glance, locale) };
}

function isMemory(value: unknown): value is AlertMemory {
  return (
    isPlainObject(value) &&
    Array.isArray(value.fired) &&
    value.fired.every((level) => typeof level === 'number') &&
    typeof value.exhausted === 'boolean'
  );
}

/** Every plan's memory; unreadable entries read as absent. */
export function readAlertMemory(): Record<string, AlertMemory> {
  const stored = readJson<unknown>(StorageKeys.quotaAlertMemory);
  if (!isPlainObject(stored)) return {};
  return Object.fromEntries(Object.entries(stored).filter((entry): entry is [string, AlertMemory] => isMemory(entry[1])));
}

export function writeAlertMemory(memory: Record<string, AlertMemory>): void {
  writeJson(StorageKeys.quotaAlertMemory, memory);
}
