// Quota arithmetic of a plan, kept pure so the cockpit, the wallet dialogs and the tray read
// the same figures: remaining shares of a window, countdown texts, image credits and the price
// of refilling a window from the wallet.
import { defaultTranslator, type Translator } from '@/i18n/translate';
import { clamp, roundTo } from './money';


export type RefillQuotaType = '5h' | 'week' | 'month';

/** Price in USD of refilling a whole window; the service's older "4h" window costs as "5h". */
export const REFILL_PRICE_USD: Readonly<Record<RefillQuotaType | '4h', number>> = { '5h': 2, '4h': 2, week: 8, month: 25 };

/** The flat fee the service charges for refilling a window that is already full. */
export const FULL_WINDOW_REFILL_USD = 0.5;

export const SECONDS_PER_DAY = 86_400;

/**
 * Used and remaining share (one decimal) of a window from consumption and size. The remaining
 * share reads 100 only when nothing was consumed: a tiny consumption shows 99.9, never 100.
 */
export function shareFromUsage(consumed: number, quota: number): { used: number; remaining: number } {
  const used = roundTo((consumed / quota) * 100, 1);
  if (consumed <= 0) return { used: 0, remaining: 100 };
  const left = 100 - used;
  if (left <= 0) return { used, remaining: 0 };
  return { used, remaining: Math.min(99.9, roundTo(left, 1)) };
}

/** Remaining share in whole percent, 0 to 100, from the part of a quota that was consumed. */
export function wholePercentLeft(consumed: number, quota: number): number {
  if (!(quota > 0)) return 0;
  return clamp(Math.round(100 * (1 - consumed / quota)), 0, 100);
}

/** The whole-number percent a card shows for a window's share. */
export function shownPercent(percent: number): number {
  return clamp(Math.round(percent), 0, 100);
}

/** Whole seconds from `now` to an ISO time, at least 0; undefined when the time is unreadable. */
export function secondsUntil(iso: unknown, now: number): number | undefined {
  if (typeof iso !== 'string' || iso === '') return undefined;
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return undefined;
  return Math.max(0, Math.floor((at - now) / 1000));
}

/** "2天 3h 15m" from a day on, else "3h 5m 07s" (hours left out when 0), in the chosen
 *  language's units; none for 0 or less. */
export function formatCountdown(seconds: number | undefined, t: Translator = defaultTranslator): string | null {
  if (seconds === undefined || !(seconds > 0)) return null;
  const whole = Math.floor(seconds);
  const days = Math.floor(whole / SECONDS_PER_DAY);
  const hours = Math.floor((whole % SECONDS_PER_DAY) / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const secs = String(whole % 60).padStart(2, '0');
  if (days >= 1) return t('cockpit.planCard.countdownDays', { days, hours, minutes });
  if (hours > 0) return t('cockpit.planCard.countdownHours', { hours, minutes, seconds: secs });
  return t('cockpit.planCard.countdownMinutes', { minutes, seconds: secs });
}

const two = (n: number) => String(n).padStart(2, '0');

/** A window's reset time as local "MM/DD HH:mm"; none when absent or unreadable. */
export function formatResetTime(iso: string | null | undefined): string | null {
  if (!iso) return null;
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return null;
  return `${two(at.getMonth() + 1)}/${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** The line under a quota row: when the window next resets or refreshes, if anything is known. */
export function countdownLine(
  seconds: number | undefined,
  resetsAt: string | null | undefined,
  percent: number,
  t: Translator = defaultTranslator,
): string | null {
  const countdown = formatCountdown(seconds, t);
  const time = formatResetTime(resetsAt);
  const key = shownPercent(percent) < 100 ? 'cockpit.planCard.nextReset' : 'cockpit.planCard.nextRefresh';
  if (countdown && time) return t(key, { when: `${countdown} (${time})` });
  if (countdown) return t(key, { when: countdown });
  if (time) return t('cockpit.planCard.nextRefresh', { when: time });
  return null;
}

export interface ImageCredits {
  quota: number;
  used: number;
  remaining: number;
  percent: number;
}

/** Credits of an image plan: remaining never below 0, percent of the quota left, 0 to 100. */
export function imageCredits(quota: number | undefined, used: number | undefined): ImageCredits {
  const size = quota ?? 2000;
  const spent = Math.max(0, used ?? 0);
  const remaining = Math.max(0, size - spent);
  const percent = size > 0 ? clamp(Math.round((remaining / size) * 100), 0, 100) : 0;
  return { quota: size, used: spent, remaining, percent };
}

export interface RefillQuote {
  available: number;
  deficit: number;
  cost: number;
  payable: boolean;
  balanceAfter: number;
}

/**
 * What refilling a window costs: the refill price times the missing share, to the cent (so a
 * very small gap can cost 0.00), or the flat fee when nothing is missing; payable when the
 * wallet holds at least that much.
 */
export function quoteRefill(available: number, type: RefillQuotaType, balance: number): RefillQuote {
  const deficit = Math.max(0, 100 - available);
  const cost = deficit === 0 ? FULL_WINDOW_REFILL_USD : roundTo((REFILL_PRICE_USD[type] * deficit) / 100, 2);
  const payable = balance >= cost;
  return {
    available: roundTo(available, 1),
    deficit: roundTo(deficit, 1),
    cost,
    payable,
    balanceAfter: payable ? roundTo(balance - cost, 2) : balance,
  };
}
