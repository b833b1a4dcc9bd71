// SubscriptionService: the user's subscriptions, the public plan list, grants, key and
// quota resets, redeem codes and renewals. Lists arrive as lists of records and the small
// replies with their fields checked; the screens map the records.
import { apiRequest, jsonBody } from '@/lib/api-client';
import { replyNumber, replyRecord, replyRecords, replyText } from '@/lib/reply-fields';

export type QuotaType = '5h' | 'week' | 'month';

export type ServiceRecord = Record<string, unknown>;

export interface ResetKeyReply {
  new_api_key?: string;
}

export interface ResetQuotaReply {
  balance?: number;
  new_balance?: number;
  message?: string;
}

export interface RenewReply {
  new_expires_at?: string;
  added_days?: number;
  message?: string;
}

export interface RedeemReply {
  type?: string;
  face_value_usd?: number;
  new_balance?: number;
  plan_name?: string;
  message?: string;
}

export interface GrantReply {
  new_balance?: number;
  message?: string;
}

/** Keeps only the named fields, each as a text or a finite number (others are absent). */
function pick<T>(reply: unknown, texts: readonly string[], numbers: readonly string[]): T {
  const raw = replyRecord(reply);
  const out: Record<string, string | number> = {};
  for (const key of texts) {
    const value = replyText(raw[key]);
    if (value !== undefined) out[key] = value;
  }
  for (const key of numbers) {
    const value = replyNumber(raw[key]);
    if (value !== undefined) out[key] = value;
  }
  return out as T;
}

export const toResetKeyReply = (reply: unknown) => pick<ResetKeyReply>(reply, ['new_api_key'], []);
export const toRedeemReply = (reply: unknown) => pick<RedeemReply>(reply, ['type', 'plan_name', 'message'], ['face_value_usd', 'new_balance']);
export const toResetQuotaReply = (reply: unknown) => pick<ResetQuotaReply>(reply, ['message'], ['balance', 'new_balance']);
export const toRenewReply = (reply: unknown) => pick<RenewReply>(reply, ['new_expires_at', 'message'], ['added_days']);
export const toGrantReply = (reply: unknown) => pick<GrantReply>(reply, ['message'], ['new_balance']);

const post = (path: string, body: Record<string, unknown>) => apiRequest<unknown>(path, { method: 'POST', body: jsonBody(body) });

export class SubscriptionService {
  /** The user's subscriptions; null when the reply is not a list (treated like a failed load). */
  static async getMySubscriptions(): Promise<ServiceRecord[] | null> {
    const data = await apiRequest<unknown>('/api/v1/user/subscriptions');
    return Array.isArray(data) ? replyRecords(data) : null;
  }

  static async getPublicPlans(): Promise<ServiceRecord[]> {
    return replyRecords(await apiRequest<unknown>('/api/v1/plans'));
  }

  static async grantSubscription(planId: string): Promise<GrantReply> {
    return toGrantReply(await post('/api/v1/user/subscriptions', { plan_id: planId }));
  }

  static async resetSubscriptionKey(subscriptionId: string): Promise<ResetKeyReply> {
    return toResetKeyReply(await post('/api/v1/user/subscriptions/reset-key', { subscription_id: subscriptionId }));
  }

  static async redeemCode(code: string): Promise<RedeemReply> {
    return toRedeemReply(await post('/api/v1/user/redeem', { code: code.trim() }));
  }

  static async resetPlanQuota(subscriptionId: string, quotaType: QuotaType = '5h', customCost?: number): Promise<ResetQuotaReply> {
    const body = { subscription_id: subscriptionId, quota_type: quotaType, custom_cost: customCost };
    return toResetQuotaReply(await post('/api/v1/user/subscriptions/reset-quota', body));
  }

  static async renewSubscription(subscriptionId: string, code: string): Promise<RenewReply> {
    return toRenewReply(await post('/api/v1/user/subscriptions/renew', { subscription_id: subscriptionId, code: code.trim() }));
  }
}
