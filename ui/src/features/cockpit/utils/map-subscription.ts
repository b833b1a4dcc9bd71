// Turns one subscription record of the service into the plan record the cockpit shows: period,
// expiry, the 5-hour, weekly and monthly windows, image credits and the model list. Every field
// may be absent or of the wrong type; such a field takes its default and never throws.
import { finiteNumber, clamp, roundTo } from '@/lib/money';
import { secondsUntil, shareFromUsage, wholePercentLeft } from '@/lib/quota-math';
import type { ModelEntry, PlanRecord, QuotaWindow } from '@/types/account';

type ServiceRecord = Record<string, unknown>;
type Period = 'day' | 'week' | 'month';

const DEFAULT_WINDOW_TOKENS = 20_000_000;
const DEFAULT_5H_COUNTDOWN_S = 18_000;
const NO_EXPIRY = { formatted: '2099/12/31 23:59', daysLeft: 9999 } as const;
const DAY_MS = 86_400_000;

const TAG_BY_PERIOD: Record<Period, string> = { month: 'PLUS 旗舰', week: 'PRO 攻坚', day: 'DAILY 极速' };

/** Display names of the models the service offers: name, provider, context window. */
export const MODEL_CATALOGUE: Readonly<Record<string, readonly [string, string, string]>> = {
  'gpt-6.1-sol': ['GPT-6.1 Sol', 'OpenAI', '1M'],
  'gpt-6-astra': ['GPT-6 Astra', 'OpenAI', '256k'],
  'gpt-6-sol': ['GPT-6 Sol', 'OpenAI', '256k'],
  'gpt-6-luna': ['GPT-6 Luna', 'OpenAI', '128k'],
  'gpt-5.6-sol': ['GPT-5.6 Sol', 'OpenAI', '200k'],
  'gpt-5.6-terra': ['GPT-5.6 Terra', 'OpenAI', '128k'],
  'gpt-5.6-luna': ['GPT-5.6 Luna', 'OpenAI', '128k'],
  'claude-opus-5': ['Claude 5 Opus', 'Anthropic', '256k'],
  'claude-sonnet-5': ['Claude 5 Sonnet', 'Anthropic', '200k'],
  'claude-3-7-sonnet': ['Claude 3.7 Sonnet', 'Anthropic', '200k'],
  'claude-3-5-sonnet': ['Claude 3.5 Sonnet', 'Anthropic', '200k'],
  'gemini-3.8-flash': ['Gemini 3.8 Flash', 'Google', '1M'],
  'deepseek-chat': ['DeepSeek-V3', 'DeepSeek', '64k'],
  'deepseek-reasoner': ['DeepSeek-R1', 'DeepSeek', '64k'],
};

const DEFAULT_MODEL_IDS = ['gpt-6-astra', 'gpt-5.6-sol'];

function text(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/** A quota size: positive numbers only; zero or less means the service did not say. */
function positive(value: unknown): number | undefined {
  const n = finiteNumber(value);
  return n !== undefined && n > 0 ? n : undefined;
}

const two = (n: number) => String(n).padStart(2, '0');

export interface Expiry {
  formatted: string;
  raw: string | null;
  isExpired: boolean;
  daysLeft: number;
}

/** Expiry as "YYYY/MM/DD HH:mm" local time, whether it passed, and the days left (a started day counts). */
export function formatExpiry(expiresAt: unknown, now: number): Expiry {
  const at = typeof expiresAt === 'string' && expiresAt !== '' ? new Date(expiresAt) : null;
  if (!at || Number.isNaN(at.getTime())) return { formatted: NO_EXPIRY.formatted, raw: null, isExpired: false, daysLeft: NO_EXPIRY.daysLeft };
  const formatted = `${at.getFullYear()}/${two(at.getMonth() + 1)}/${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
  const left = at.getTime() - now;
  if (left <= 0) return { formatted, raw: expiresAt as string, isExpired: true, daysLeft: 0 };
  return { formatted, raw: expiresAt as string, isExpired: false, daysLeft: Math.ceil(left / DAY_MS) };
}

export function periodOf(planId: string, planName: string): Period {
  if (planId.includes('day') || planName.includes('日') || planName.includes('天')) return 'day';
  if (planId.includes('week') || planName.includes('周')) return 'week';
  return 'month';
}

function isImageName(name: string): boolean {
  return name.includes('生图') || name.includes('图片') || name.toLowerCase().includes('image');
}

function fiveHourWindow(raw: ServiceRecord, now: number): QuotaWindow {
  const tokens = finiteNumber(raw.window_quota_tokens) ?? DEFAULT_WINDOW_TOKENS;
  const usedTokens = finiteNumber(raw.consumed_tokens) ?? 0;
  const given = finiteNumber(raw.remaining_percent);
  const usedGiven = finiteNumber(raw.quota_utilization_percent);
  const windowUsd = finiteNumber(raw.window_quota_usd) ?? 0;

  let remaining = 100;
  if (given !== undefined && usedGiven !== undefined) remaining = clamp(given, 0, 100);
  else if (windowUsd > 0) remaining = shareFromUsage(finiteNumber(raw.consumed_usd) ?? 0, windowUsd).remaining;
  else if (tokens > 0) remaining = shareFromUsage(usedTokens, tokens).remaining;

  const resetsAt = typeof raw.window_resets_at === 'string' && raw.window_resets_at !== '' ? raw.window_resets_at : null;
  const countdown =
    secondsUntil(resetsAt, now) ??
    finiteNumber(raw.reset_countdown_seconds) ??
    (usedTokens > 0 && remaining < 100 ? DEFAULT_5H_COUNTDOWN_S : 0);
  return { percent: remaining, resetCountdownSeconds: Math.max(0, Math.floor(countdown)), windowResetsAt: resetsAt };
}

function weeklyWindow(raw: ServiceRecord, period: 'week' | 'month', now: number): QuotaWindow {
  const cycleQuota = positive(raw.cycle_quota_usd) ?? 0;
  const cycleConsumed = finiteNumber(raw.cycle_consumed_usd);
  const weekly = positive(raw.weekly_quota_usd) ?? (period === 'week' ? positive(raw.cycle_quota_usd) ?? 50 : 60);
  const quota = period === 'week' && cycleQuota > 0 ? Math.min(weekly, cycleQuota) : weekly;
  let consumed = finiteNumber(raw.weekly_consumed_usd) ?? cycleConsumed ?? finiteNumber(raw.consumed_usd) ?? 0;
  if (period === 'week' && cycleQuota > 0) {
    // What the whole cycle has left caps the week: the week cannot offer more than that.
    const cycleLeft = Math.max(0, cycleQuota - (cycleConsumed ?? 0));
    consumed = Math.max(consumed, quota - cycleLeft);
  }
  const spent = roundTo(Math.min(quota, consumed), 2);
  const resetsAt = typeof raw.weekly_resets_at === 'string' && raw.weekly_resets_at !== '' ? raw.weekly_resets_at : null;
  const countdown = secondsUntil(resetsAt, now) ?? finiteNumber(raw.weekly_reset_countdown_seconds) ?? 0;
  return { percent: wholePercentLeft(spent, quota), resetCountdownSeconds: Math.max(0, Math.floor(countdown)), weeklyResetsAt: resetsAt };
}

function monthlyWindow(raw: ServiceRecord): QuotaWindow {
  let quota = positive(raw.cycle_quota_usd) ?? 200;
  // A cycle of 30 USD or less is a weekly-sized figure, not a month's quota.
  if (quota <= 30) quota = 200;
  const consumed = roundTo(Math.min(quota, finiteNumber(raw.cycle_consumed_usd) ?? finiteNumber(raw.consumed_usd) ?? 0), 2);
  return { percent: wholePercentLeft(consumed, quota) };
}

/** The plan's models in the service's order, named from the catalogue; two defaults when none are listed. */
export function buildSupportedModels(allowed: unknown): ModelEntry[] {
  const ids = Array.isArray(allowed) ? allowed.filter((id): id is string => typeof id === 'string' && id !== '') : [];
  return (ids.length ? ids : DEFAULT_MODEL_IDS).map((id) => {
    const known = MODEL_CATALOGUE[id];
    if (known) return { id, name: known[0], provider: known[1], contextWindow: known[2], status: 'idle' };
    const provider = id.startsWith('claude') ? 'Anthropic' : id.startsWith('deepseek') ? 'DeepSeek' : 'OpenAI';
    return { id, name: id, provider, contextWindow: '128k', status: 'idle' };
  });
}

export function mapSubscription(value: unknown, isDefault: boolean, now: number = Date.now()): PlanRecord {
  const raw: ServiceRecord = typeof value === 'object' && value !== null ? (value as ServiceRecord) : {};
  const name = text(raw.plan_name);
  const planName = name && name.trim() !== '' ? name : 'Dedicated Plan';
  const nameForRules = name ?? '';
  const periodType = periodOf(text(raw.plan_id) ?? '', nameForRules);
  const expiry = formatExpiry(raw.expires_at, now);
  const sliding5hQuota = fiveHourWindow(raw, now);
  const modality = typeof raw.modality === 'string' && raw.modality !== '' ? raw.modality : isImageName(nameForRules) ? 'image' : 'text';
  const tag = typeof raw.tag_label === 'string' && raw.tag_label !== '' ? raw.tag_label : TAG_BY_PERIOD[periodType];
  const namedForImages = nameForRules.includes('生图') || nameForRules.includes('图片');

  return {
    id: text(raw.subscription_id) ?? '',
    planName,
    tagLabel: tag,
    periodType,
    active: isDefault,
    isExpired: expiry.isExpired,
    apiKey: typeof raw.api_key === 'string' && raw.api_key !== '' ? raw.api_key : undefined,
    modality,
    creditsQuota: finiteNumber(raw.credits_quota) ?? (namedForImages ? 2000 : undefined),
    creditsUsed: finiteNumber(raw.credits_used) ?? 0,
    perRequestCredits: finiteNumber(raw.per_request_credits) ?? 1,
    sliding5hQuota,
    weeklyQuota: periodType === 'day' ? undefined : weeklyWindow(raw, periodType, now),
    monthlyQuota: periodType === 'month' ? monthlyWindow(raw) : undefined,
    resetCountdownSeconds: sliding5hQuota.resetCountdownSeconds,
    expireTimeFormatted: expiry.formatted,
    rawExpireTimeFormatted: expiry.raw ?? undefined,
    expireDaysLeft: expiry.daysLeft,
    supportedModels: buildSupportedModels(raw.allowed_model_ids),
    nodeCount: 3,
  };
}

/** The default plan id: the stored one when a subscription has it, else the first subscription's. */
export function chooseDefaultPlanId(ids: readonly string[], stored: string | null): string | null {
  if (stored !== null && ids.includes(stored)) return stored;
  return ids[0] ?? null;
}

/** Whether a plan is an image plan (credits instead of quota windows). */
export function isImagePlan(plan: Pick<PlanRecord, 'modality' | 'planName' | 'id'>): boolean {
  return plan.modality === 'image' || isImageName(plan.planName) || plan.id.toLowerCase().includes('image');
}

/** Maps a whole subscription list; the default plan is the stored id when present, else the first. */
export function mapSubscriptions(records: readonly unknown[], storedDefault: string | null, now: number = Date.now()): { plans: PlanRecord[]; defaultPlanId: string | null } {
  const mapped = records.map((raw) => mapSubscription(raw, false, now));
  const defaultPlanId = chooseDefaultPlanId(mapped.map((plan) => plan.id), storedDefault);
  return { plans: mapped.map((plan) => ({ ...plan, active: plan.id === defaultPlanId })), defaultPlanId };
}
