// Records of the signed-in user shared by several screens: the profile, the plan records
// of the cockpit and the rows of the transaction list.

export interface UserProfile {
  id: string;
  email: string;
  username: string;
  avatarUrl: string;
  token: string;
  virtualApiKey: string;
  membershipLevel: 'FREE' | 'VIP';
  expireTimestamp: number;
  balance: number;
  isLoggedIn: boolean;
}

export const GUEST_PROFILE: UserProfile = Object.freeze({
  id: '',
  email: '',
  username: 'Guest',
  avatarUrl: '',
  token: '',
  virtualApiKey: '',
  membershipLevel: 'FREE',
  expireTimestamp: 0,
  balance: 0,
  isLoggedIn: false,
});

export type PeriodType = 'day' | 'week' | 'month' | 'addon';

export interface QuotaWindow {
  percent: number;
  resetCountdownSeconds?: number;
  windowResetsAt?: string | null;
  weeklyResetsAt?: string | null;
}

export interface ModelEntry {
  id: string;
  name: string;
  provider: string;
  contextWindow: string;
  status: 'idle' | 'testing' | 'success' | 'failed';
  latencyMs?: number;
  /** Why the last connectivity test failed (shown as a tooltip). */
  failure?: string;
}

/** One subscription as the cockpit shows it (mapped from the service's record). */
export interface PlanRecord {
  id: string;
  planName: string;
  tagLabel?: string;
  tier?: string;
  periodType: PeriodType;
  active: boolean;
  isExpired: boolean;
  apiKey?: string;
  modality?: string;
  creditsQuota?: number;
  creditsUsed?: number;
  perRequestCredits?: number;
  sliding5hQuota?: QuotaWindow;
  weeklyQuota?: QuotaWindow;
  monthlyQuota?: QuotaWindow;
  resetCountdownSeconds?: number;
  expireTimeFormatted?: string;
  rawExpireTimeFormatted?: string;
  expireDaysLeft?: number;
  supportedModels?: ModelEntry[];
  nodeCount?: number;
}

export type TransactionType = 'QUOTA_RESET' | 'PLAN_PURCHASE' | 'PLAN_RENEW' | 'REDEEM_CODE' | 'API_CONSUMPTION' | 'WALLET_RECHARGE';

/** One row of the transaction list, mapped from the service's order record. */
export interface TransactionRow {
  id: string;
  timestamp: string;
  timeFormatted: string;
  type: TransactionType;
  title: string;
  /** Signed USD: negative when money left the wallet. */
  amount: number;
  balanceAfter: number;
  status: 'SUCCESS' | 'FAILED';
  details: string;
  planName?: string;
}
