// The shape of everything the service keeps between restarts: accounts, sign-in sessions,
// subscriptions, orders, codes, notifications and the operator's catalogue. Money is kept in
// whole cents so that repeated top-ups and refills never drift.

export const STATE_SCHEMA = 1;

export type PeriodType = "day" | "week" | "month";
export type Modality = "text" | "image";
export type QuotaType = "5h" | "week" | "month";

export interface UserRecord {
  id: string;
  email: string; // stored lower case; the lookup key
  password_hash: string; // scrypt, see domain/passwords.ts
  balance_cents: number;
  created_at: number; // ms since the epoch
}

export interface SessionRecord {
  token_sha256: string; // the token itself is never stored
  user_id: string;
  created_at: number;
  expires_at: number;
  last_seen_at: number;
  client_version?: string;
}

// How much simulated traffic a seeded subscription sees per hour at the busiest time of day.
export interface TrafficProfile {
  peak_requests_per_hour: number;
}

export interface SubscriptionRecord {
  id: string;
  user_id: string;
  plan_id: string;
  plan_name: string;
  tag_label?: string;
  period: PeriodType;
  modality: Modality;
  api_key: string;
  started_at: number;
  expires_at: number;
  window_quota_cents: number; // rolling 5-hour window
  weekly_quota_cents?: number;
  cycle_quota_cents?: number;
  credits_quota?: number;
  per_request_credits?: number;
  allowed_model_ids: string[];
  // Times of the last paid refill of each window: consumption before them no longer counts.
  refilled_at: Partial<Record<QuotaType, number>>;
  traffic?: TrafficProfile;
}

export type OrderType =
  | "RECHARGE_BALANCE"
  | "REDEEM_BALANCE"
  | "BALANCE_SUBSCRIBE"
  | "DIRECT_SUBSCRIBE"
  | "VOUCHER_SUBSCRIBE"
  | "PLAN_RENEW"
  | "QUOTA_RESET";

export interface OrderRecord {
  id: string;
  user_id: string;
  created_at: number;
  order_type: OrderType;
  actual_paid_cents: number;
  nominal_amount_cents: number;
  payment_method_label?: string;
  voucher_code?: string;
  channel_name?: string;
  title: string;
  status: "PAID" | "REFUNDED";
  plan_name?: string;
  /** Wallet balance right after the order; absent in state files written before it was kept. */
  balance_after_cents?: number;
}

// A prepaid code: a wallet top-up, a plan activation, or a renewal of an existing plan.
export type CodeRecord =
  | { code: string; kind: "balance"; face_value_cents: number; used_by?: string; used_at?: number }
  | { code: string; kind: "plan"; plan_id: string; used_by?: string; used_at?: number }
  | { code: string; kind: "renewal"; period?: PeriodType; used_by?: string; used_at?: number };

export type SubscriptionCycle = "DAILY" | "WEEKLY" | "MONTHLY";

// An add-on ("ADDON") tops up a plan the account already has; it never becomes a subscription.
export interface PlanRecord {
  id: string;
  name: string;
  name_en: string;
  plan_type: string;
  tier: "PRO_5H" | "UNLIMITED";
  billing_cycle: SubscriptionCycle | "ADDON";
  duration_days: number;
  price_cents: number;
  modality: Modality;
  window_quota_cents: number;
  weekly_quota_cents?: number;
  cycle_quota_cents?: number;
  credits_quota?: number;
  per_request_credits?: number;
  allowed_model_ids: string[];
  features: string[];
  features_en: string[];
  description: string;
  description_en: string;
  tag_label?: string;
}

export type NotificationType = "system" | "feature" | "maintenance" | "activity" | "emergency";

export interface NotificationRecord {
  id: string;
  title: string;
  content: string;
  type: NotificationType;
  popup: boolean;
  priority: number;
  publisher_name: string;
  created_at: number;
  updated_at: number;
  read_by: string[]; // user ids
}

export interface ExchangeRate {
  code: string;
  name: string;
  symbol: string;
  rate: number;
  is_enabled: boolean;
}

export interface State {
  schema: number;
  seeded_at: number;
  users: UserRecord[];
  sessions: SessionRecord[];
  subscriptions: SubscriptionRecord[];
  orders: OrderRecord[];
  codes: CodeRecord[];
  plans: PlanRecord[];
  notifications: NotificationRecord[];
  exchange_rates: ExchangeRate[];
}
