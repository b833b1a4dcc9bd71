// What the tray shows of the default plan: its name, its 5-hour share (or, for image plans,
// the credits left) and the countdown to the next refill, to the minute. Pure, so that every
// rule has a table test; the plain title (null) when signed out or without plans.
import { translate } from '@/i18n/translate';
import { imageCredits, shownPercent } from '@/lib/quota-math';
import type { PlanRecord } from '@/types/account';

/** The default plan as the tray and the notifications see it. */
export interface PlanGlance {
  id: string;
  name: string;
  expired: boolean;
  image: boolean;
  /** Whole percent, as the plan card shows it: the 5-hour share, or the credits left. */
  percent: number;
  /** Whole minutes until the 5-hour window refills, rounded up; 0 when no refill is due. */
  minutesLeft: number;
}

export interface TrayStatus {
  /** null: the tray's plain title. */
  tooltip: string | null;
  /** null: no information line in the tray menu. */
  menuLine: string | null;
}

export const PLAIN_TRAY: TrayStatus = { tooltip: null, menuLine: null };

const SEPARATOR = ' · ';

export function glanceOf(plan: PlanRecord | undefined, signedIn: boolean): PlanGlance | null {
  if (!signedIn || !plan) return null;
  const image = plan.modality === 'image';
  const seconds = plan.sliding5hQuota?.resetCountdownSeconds ?? plan.resetCountdownSeconds ?? 0;
  return {
    id: plan.id,
    name: plan.planName,
    expired: plan.isExpired,
    image,
    percent: image ? imageCredits(plan.creditsQuota, plan.creditsUsed).percent : shownPercent(plan.sliding5hQuota?.percent ?? 100),
    minutesLeft: seconds > 0 ? Math.ceil(seconds / 60) : 0,
  };
}

/** "2 h 15 m", "2 小时 15 分", "45 m" in the chosen language; the tray counts in minutes, so a
 *  window refills within the minute shown. */
export function formatMinutes(minutes: number, locale: string): string {
  const hours = Math.floor(minutes / 60);
  return hours > 0
    ? translate('cockpit.durations.hoursMinutes', locale, { hours, minutes: minutes % 60 })
    : translate('cockpit.durations.minutes', locale, { minutes });
}

/** The plan's figures, as the menu line and the notifications' body show them. */
export function planFigures(glance: PlanGlance, locale: string): string {
  const parts = [glance.name];
  if (glance.expired) {
    parts.push(translate('desktopQuota.expired', locale));
  } else if (glance.image) {
    parts.push(translate('desktopQuota.credits', locale, { percent: glance.percent }));
  } else {
    parts.push(translate('desktopQuota.share5h', locale, { percent: glance.percent }));
    if (glance.minutesLeft > 0) {
      parts.push(translate('desktopQuota.refillsIn', locale, { countdown: formatMinutes(glance.minutesLeft, locale) }));
    }
  }
  return parts.join(SEPARATOR);
}

export function trayStatusFor(glance: PlanGlance | null, locale: string, brand: string): TrayStatus {
  if (!glance) return PLAIN_TRAY;
  const figures = planFigures(glance, locale);
  return { tooltip: `${brand}${SEPARATOR}${figures}`, menuLine: figures };
}
