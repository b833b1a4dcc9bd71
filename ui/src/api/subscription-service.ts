// SubscriptionService: the user's subscriptions, the public plan list, grants, key and
// quota resets, redeem codes and renewals. Replies are passed on as the service sends them;
// the screens map them.
import { apiRequest, jsonBody } from '@/lib/api-client';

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

export class SubscriptionService {
  static async getMySubscriptions(): Promise<ServiceRecord[]> {
    const data = await apiRequest<unknown>('/api/v1/user/subscriptions');
    return Array.isArray(data) ? (data as ServiceRecord[]) : [];
  }

  static async getPublicPlans(): Promise<ServiceRecord[]> {
    const data = await apiRequest<unknown>('/api/v1/plans');
    return Array.isArray(data) ? (data as ServiceRecord[]) : [];
  }

  static async grantSubscription(planId: string): Promise<void> {
    await apiRequest('/api/v1/user/subscriptions', { method: 'POST', body: jsonBody({ plan_id: planId }) });
  }

  static async resetSubscriptionKey(subscriptionId: string): Promise<ResetKeyReply> {
    const data = await apiRequest<ResetKeyReply | undefined>('/api/v1/user/subscriptions/reset-key', {
      method: 'POST',
      body: jsonBody({ subscription_id: subscriptionId }),
    });
    return data ?? {};
  }

  static async redeemCode(code: string): Promise<RedeemReply> {
    const data = await apiRequest<RedeemReply | undefined>('/api/v1/user/redeem', {
      method: 'POST',
      body: jsonBody({ code: code.trim() }),
    });
    return data ?? {};
  }

  static async resetPlanQuota(subscriptionId: string, quotaType: QuotaType = '5h', customCost?: number): Promise<ResetQuotaReply> {
    const data = await apiRequest<ResetQuotaReply | undefined>('/api/v1/user/subscriptions/reset-quota', {
      method: 'POST',
      body: jsonBody({ subscription_id: subscriptionId, quota_type: quotaType, custom_cost: customCost }),
    });
    return data ?? {};
  }

  static async renewSubscription(subscriptionId: string, code: string): Promise<RenewReply> {
    const data = await apiRequest<RenewReply | undefined>('/api/v1/user/subscriptions/renew', {
      method: 'POST',
      body: jsonBody({ subscription_id: subscriptionId, code: code.trim() }),
    });
    return data ?? {};
  }
}
