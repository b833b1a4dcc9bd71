// Labels and dates of a notification as the screen and the popup show them.
import { localDateTime } from '@/i18n/format-date';
import type { TranslationKey } from '@/i18n/translate';

const TYPE_LABELS: Record<string, TranslationKey> = {
  system: 'cockpit.notifications.typeAnnouncement',
  feature: 'cockpit.notifications.typeUpdate',
  maintenance: 'cockpit.notifications.typeMaintenance',
  activity: 'cockpit.notifications.typeBenefit',
  emergency: 'cockpit.notifications.typeAlert',
};

/** The label key of a type; other types show no label. */
export function typeLabelKey(type: unknown): TranslationKey | null {
  return typeof type === 'string' && Object.hasOwn(TYPE_LABELS, type) ? TYPE_LABELS[type]! : null;
}

const pad = (value: number) => String(value).padStart(2, '0');

function toDate(createdAt: number | string): Date | null {
  const date = new Date(typeof createdAt === 'number' ? createdAt : /^\d+$/.test(createdAt) ? Number(createdAt) : createdAt);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** Local year-month-day, and with `withTime` hours:minutes; in English its own date form. */
export function formatCreatedAt(createdAt: number | string, withTime: boolean, locale = 'zh-CN'): string {
  const date = toDate(createdAt);
  if (!date) return '';
  const day = `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
  const numeric = withTime ? `${day} ${pad(date.getHours())}:${pad(date.getMinutes())}` : day;
  return localDateTime(date.getTime(), locale, numeric, withTime ? 'minutes' : 'date');
}
