// What the tray shows of the default plan: its name, its 5-hour share (or, for image plans,
// the credits left) and the countdown to the next refill, to the minute; and the quota's class,
// which picks the tray icon and is what `zarvo-ai status` hands to status bars. Pure, so that
// every rule has a table test; the plain title (null) when signed out or without plans.
import { translate } from '@/i18n/translate';
import { imageCredits, shownPercent } from '@/lib/quota-math';
import type { PlanRecord } from '@/types/account';
import type { QuotaClass, TrayStatus } from '@/types/native';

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

export const PLAIN_TRAY: TrayStatus = { tooltip: null, menuLine: null, quota: null };

/** Most severe first: the share under `below` percent takes `quotaClass`. */
const MARKED_CLASSES: readonly { below: number; quotaClass: QuotaClass }[] = [
  { below: 5, quotaClass: 'critical' },
  { below: 20, quotaClass: 'low' },
];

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

export function quotaClassOf(glance: PlanGlance): QuotaClass {
  if (glance.image && !glance.expired) return 'ok';
  if (glance.expired || glance.percent <= 0) return 'empty';
  return MARKED_CLASSES.find((level) => glance.percent < level.below)?.quotaClass ?? 'ok';
}

/** The short line for status bars: the 5-hour share as "5h 58%" and the countdown alone, in
 *  the compact "2h 13m" form that fits a panel in any language. */
export function statusLine(glance: PlanGlance, locale: string): string {
  if (glance.expired || glance.image) return planFigures(glance, locale);
  const parts = [glance.name, `5h ${glance.percent}%`];
  if (glance.minutesLeft > 0) {
    const hours = Math.floor(glance.minutesLeft / 60);
    parts.push(hours > 0 ? `${hours}h ${glance.minutesLeft % 60}m` : `${glance.minutesLeft}m`);
  }
  return parts.join(SEPARATOR);
}

export function trayStatusFor(glance: PlanGlance | null, locale: string, brand: string, signedIn: boolean): TrayStatus {
  if (!glance) {
    // Signed in without a plan: nothing to use, so the grey icon, and the brand as the line.
    return signedIn ? { ...PLAIN_TRAY, quota: { class: 'empty', percentage: 0, text: brand } } : PLAIN_TRAY;
  }
  const figures = planFigures(glance, locale);
  const quotaClass = quotaClassOf(glance);
  return {
    tooltip: `${brand}${SEPARATOR}${figures}`,
    menuLine: figures,
    quota: { class: quotaClass, percentage: glance.expired ? 0 : glance.percent, text: statusLine(glance, locale) },
  };
}
