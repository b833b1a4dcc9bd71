// The operator's catalogue as first written to a new state file: plans on sale, exchange
// rates, announcements and the prepaid codes that can be redeemed. Plan ids, names and quotas
// follow the service's conventions (a day plan's id holds "day", a week plan's "week").
import type { CodeRecord, ExchangeRate, NotificationRecord, PlanRecord } from "./state.ts";

const TEXT_FEATURES_EN = [
  "24/7 rolling 5-hour quota that refills continuously",
  "Dedicated low-latency route with automatic failover",
  "One-click sign-in for the Codex / OpenCode desktop apps",
];

export const PLANS: PlanRecord[] = [
  {
    id: "plan_std_4h",
    name: "双模月度尊享订阅",
    name_en: "Dual-Model Monthly Premium",
    plan_type: "PRO_5H",
    tier: "PRO_5H",
    billing_cycle: "MONTHLY",
    duration_days: 30,
    price_cents: 2000,
    modality: "text",
    window_quota_cents: 600,
    weekly_quota_cents: 6000,
    cycle_quota_cents: 30000,
    allowed_model_ids: ["gpt-6.1-sol", "gpt-6-astra", "gpt-5.6-sol", "claude-opus-5", "claude-sonnet-5", "gemini-3.8-flash", "deepseek-reasoner"],
    features: ["GPT-6.1 Sol 与 Claude 5 Opus 双旗舰专线", "5 小时 $6 滑动配额，周度 $60，月度 $300", "官方 Codex / OpenCode 双桌面客户端一键免登直连", "高可用专线 Prompt Cache 亲和加速"],
    features_en: ["Flagship GPT-6.1 Sol and Claude 5 Opus routes", "$6 per rolling 5 hours, $60 per week, $300 per month", ...TEXT_FEATURES_EN.slice(2)],
    description: "对标官方 Plus 会员，全月畅享 GPT-6.1 Sol、GPT-6 Astra 与 Claude 5 双主力旗舰专线。",
    description_en: "The everyday flagship plan: GPT-6.1 Sol, GPT-6 Astra and Claude 5 for a whole month.",
    tag_label: "PLUS 旗舰",
  },
  {
    id: "plan_week_pro",
    name: "全能周度冲刺卡",
    name_en: "Weekly Sprint Pass",
    plan_type: "PRO_5H",
    tier: "PRO_5H",
    billing_cycle: "WEEKLY",
    duration_days: 7,
    price_cents: 700,
    modality: "text",
    window_quota_cents: 400,
    weekly_quota_cents: 3000,
    cycle_quota_cents: 3000,
    allowed_model_ids: ["gpt-6-astra", "gpt-6-sol", "gpt-5.6-sol", "claude-sonnet-5"],
    features: ["支持 GPT-6 Astra 顶配模型与 Sol 深度推理", "5 小时 $4 滑动配额，整周 $30 总额度", "全专线智能路由与故障秒级自动漂移"],
    features_en: ["GPT-6 Astra and Sol deep reasoning", "$4 per rolling 5 hours, $30 for the week", "Smart routing with instant failover"],
    description: "7 天专项攻坚周包，尊享 GPT-6 Astra 旗舰全能与 GPT-5.6 Sol 深度推理支持。",
    description_en: "Seven days of GPT-6 Astra and GPT-5.6 Sol for a focused sprint.",
    tag_label: "PRO 攻坚",
  },
  {
    id: "plan_day_pass",
    name: "极速畅享日卡",
    name_en: "Daily Express Pass",
    plan_type: "PRO_5H",
    tier: "PRO_5H",
    billing_cycle: "DAILY",
    duration_days: 1,
    price_cents: 200,
    modality: "text",
    window_quota_cents: 300,
    allowed_model_ids: ["claude-sonnet-5", "claude-3-7-sonnet", "gpt-5.6-sol"],
    features: ["全天候动态算力平滑刷新，算力实时充沛", "覆盖 claude-sonnet-5 / claude-3-7-sonnet / gpt-5.6-sol", "官方 Codex / OpenCode 双桌面客户端一键免登直连"],
    features_en: TEXT_FEATURES_EN,
    description: "单日极速畅享 Claude 5 Sonnet 旗舰编码能力，极低门槛即开即用。",
    description_en: "One day of Claude 5 Sonnet for quick jobs, ready at once.",
    tag_label: "DAILY 极速",
  },
  {
    id: "plan_deepseek_month",
    name: "DeepSeek R1 / V3 满血推理月度包",
    name_en: "DeepSeek R1 / V3 Monthly",
    plan_type: "PRO_5H",
    tier: "PRO_5H",
    billing_cycle: "MONTHLY",
    duration_days: 30,
    price_cents: 1500,
    modality: "text",
    window_quota_cents: 500,
    weekly_quota_cents: 5000,
    cycle_quota_cents: 20000,
    allowed_model_ids: ["deepseek-reasoner", "deepseek-chat"],
    features: ["满血 671B DeepSeek-R1 深度推理无阉割", "DeepSeek-V3 高吞吐代码补全", "专线通道超低延迟，不限高峰期拥堵"],
    features_en: ["Full 671B DeepSeek-R1 reasoning", "High-throughput DeepSeek-V3 completion", "Low-latency route, no peak-hour throttling"],
    description: "满血 DeepSeek-R1 深度思考模型，不限时段畅享，超低延时与代码架构深度推理。",
    description_en: "Full DeepSeek-R1 and V3 at any hour with low latency.",
  },
  {
    id: "plan_image_month",
    name: "GPT 生图专属月卡",
    name_en: "Image Generation Monthly",
    plan_type: "IMAGE_CREDITS",
    tier: "PRO_5H",
    billing_cycle: "MONTHLY",
    duration_days: 30,
    price_cents: 1200,
    modality: "image",
    window_quota_cents: 0,
    credits_quota: 2000,
    per_request_credits: 1,
    allowed_model_ids: ["gpt-image-2", "gemini-3.8-flash-image"],
    features: ["每月 2000 生图积分，单张 1 点 (2K 高清 2 点)", "纯积分制，免美金滑动风控", "客户端内置生图技能一键安装"],
    features_en: ["2,000 image credits a month, 1 per image (2 for 2K)", "Pure credits, no rolling dollar quota", "One-click image skill for your coding clients"],
    description: "面向设计与产品原型的生图套餐，积分按张扣减，支持 2K 高清输出。",
    description_en: "Image generation for design and prototypes, billed per image.",
    tag_label: "生图专属",
  },
  {
    id: "plan_enterprise_unlimited",
    name: "Zarvo 企业尊享通道",
    name_en: "Zarvo Enterprise Lane",
    plan_type: "GEEK_4H",
    tier: "UNLIMITED",
    billing_cycle: "MONTHLY",
    duration_days: 30,
    price_cents: 20000,
    modality: "text",
    window_quota_cents: 4000,
    weekly_quota_cents: 40000,
    cycle_quota_cents: 150000,
    allowed_model_ids: ["gpt-6.1-sol", "gpt-6-astra", "claude-opus-5", "claude-sonnet-5", "gemini-3.8-flash", "deepseek-reasoner"],
    features: ["全天候不设 5 小时额度上限，全模型随心调用", "最高支持 20 并发高吞吐流水线", "局域网多台设备共享同一实例网关"],
    features_en: ["No 5-hour cap, every model", "Up to 20 concurrent pipelines", "One gateway shared by the devices of your LAN"],
    description: "面向高频团队与重度自动化场景，不限 5 小时滑动周期，全天候超大并发高吞吐。",
    description_en: "For busy teams and heavy automation: no rolling cap, high concurrency.",
  },
];

export const EXCHANGE_RATES: ExchangeRate[] = [
  { code: "CNY", name: "人民币 (RMB)", symbol: "¥", rate: 7.182, is_enabled: true },
  { code: "EUR", name: "欧元 (Euro)", symbol: "€", rate: 0.918, is_enabled: true },
  { code: "HKD", name: "港币 (HKD)", symbol: "HK$", rate: 7.812, is_enabled: true },
  { code: "JPY", name: "日元 (Yen)", symbol: "¥", rate: 151.42, is_enabled: true },
  { code: "GBP", name: "英镑 (Pound)", symbol: "£", rate: 0.789, is_enabled: false },
];

const HOUR = 3_600_000;
const DAY = 24 * HOUR;

// Announcements; exactly one asks to pop up while unread.
export function notifications(now: number): NotificationRecord[] {
  const item = (id: string, ageMs: number, fields: Omit<NotificationRecord, "id" | "created_at" | "updated_at" | "read_by">): NotificationRecord => ({
    id,
    created_at: now - ageMs,
    updated_at: now - ageMs,
    read_by: [],
    ...fields,
  });
  return [
    item("ntf_gateway_maintenance", 2 * HOUR, {
      title: "香港专线网关计划维护通知",
      content: "为提升高峰期吞吐，香港 BGP 专线网关将于本周六 02:00–02:30 (UTC+8) 进行滚动升级。维护期间请求将自动漂移至东京备用节点，可能出现短暂的首字延迟上升，无需任何操作。",
      type: "maintenance",
      popup: true,
      priority: 9,
      publisher_name: "Zarvo AI 运维中心",
    }),
    item("ntf_gpt61_launch", 26 * HOUR, {
      title: "GPT-6.1 Sol 已加入月度尊享套餐",
      content: "GPT-6.1 Sol 现已对所有月度尊享套餐开放，支持 1M 上下文窗口。已订阅用户无需任何操作，客户端下次同步后即可在模型列表中看到。",
      type: "feature",
      popup: false,
      priority: 6,
      publisher_name: "Zarvo AI 官方",
    }),
    item("ntf_weekend_bonus", 3 * DAY, {
      title: "周末充值加赠活动进行中",
      content: "本周末使用美金卡密充值满 $50 即赠 $2 算力，满 $100 赠 $5，赠送额度永久有效，可用于订购套餐或重置 5 小时配额。",
      type: "activity",
      popup: false,
      priority: 5,
      publisher_name: "Zarvo AI 官方",
    }),
    item("ntf_claude_incident", 5 * DAY, {
      title: "Claude 专线短暂波动已恢复",
      content: "今日 14:05–14:18 (UTC+8) Claude 5 Sonnet 上游出现间歇性 529 过载，期间部分请求自动重试。目前已全部恢复，受影响请求未计入配额。",
      type: "emergency",
      popup: false,
      priority: 8,
      publisher_name: "Zarvo AI 运维中心",
    }),
    item("ntf_welcome", 12 * DAY, {
      title: "欢迎使用 Zarvo AI 桌面客户端",
      content: "客户端可一键将专属 API Key 与网关地址写入 Codex、Claude、OpenCode 等本机 AI 编程工具。遇到问题可随时通过右下角“联系客服”找到我们。",
      type: "system",
      popup: false,
      priority: 3,
      publisher_name: "Zarvo AI 官方",
    }),
  ];
}

// Prepaid codes: 16 characters, upper case. Each may be redeemed once, by any account.
export function codes(): CodeRecord[] {
  const numbered = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => prefix + String(i + 1).padStart(16 - prefix.length, "0"));
  return [
    ...numbered("ZVUSD10DEMO", 5).map((code): CodeRecord => ({ code, kind: "balance", face_value_cents: 1000 })),
    ...numbered("ZVUSD50DEMO", 3).map((code): CodeRecord => ({ code, kind: "balance", face_value_cents: 5000 })),
    ...numbered("ZVMONTHDEMO", 3).map((code): CodeRecord => ({ code, kind: "plan", plan_id: "plan_std_4h" })),
    ...numbered("ZVWEEKDEMO", 3).map((code): CodeRecord => ({ code, kind: "plan", plan_id: "plan_week_pro" })),
    ...numbered("ZVDAYPASSDEMO", 3).map((code): CodeRecord => ({ code, kind: "plan", plan_id: "plan_day_pass" })),
    ...numbered("ZVIMAGEDEMO", 3).map((code): CodeRecord => ({ code, kind: "plan", plan_id: "plan_image_month" })),
    ...numbered("ZVRENEWDEMO", 5).map((code): CodeRecord => ({ code, kind: "renewal" })),
    ...numbered("ZVRENEWDAY", 3).map((code): CodeRecord => ({ code, kind: "renewal", period: "day" })),
    ...numbered("ZVRENEWWEEK", 3).map((code): CodeRecord => ({ code, kind: "renewal", period: "week" })),
    ...numbered("ZVRENEWMONTH", 3).map((code): CodeRecord => ({ code, kind: "renewal", period: "month" })),
  ];
}
