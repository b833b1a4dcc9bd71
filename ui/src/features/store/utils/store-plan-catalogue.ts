// The plan store's list: the service's public plans mapped for display, and the built-in list
// shown until that list arrives or when it is empty or unreachable.
import { lenientNumber } from '@/lib/lenient-number';
import { replyText } from '@/lib/reply-fields';

export type StoreTier = 'UNLIMITED' | 'PRO_5H';
export type StorePeriod = 'day' | 'week' | 'month' | 'addon';
export type StoreCategory = StorePeriod | 'enterprise';

export interface StorePlan {
  id: string;
  name: string;
  name_en?: string;
  tier: StoreTier;
  periodType: StorePeriod;
  category: StoreCategory;
  price: string;
  period: string;
  recommended: boolean;
  desc: string;
  desc_en?: string;
  features: string[];
  features_en?: string[];
  /** True for plans named by the service's catalogue (their id is what the service grants);
   *  false for the built-in list shown when the catalogue cannot be loaded. */
  fromCatalogue: boolean;
}

const PERIOD_LABEL: Record<StorePeriod, string> = { day: '/ day', week: '/ week', month: '/ month', addon: '/ pack' };

const PERIOD_BY_CYCLE: Record<string, StorePeriod> = { DAILY: 'day', WEEKLY: 'week', ADDON: 'addon' };

function textList(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  const list = value.filter((item): item is string => typeof item === 'string');
  return list.length ? list : null;
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value ? value : undefined;
}

function cycleOf(raw: Record<string, unknown>): string {
  const cycle = nonEmptyText(raw.billing_cycle);
  if (cycle) return cycle.toUpperCase();
  const days = lenientNumber(raw.duration_days);
  if (days === undefined) return 'MONTHLY';
  return days <= 1 ? 'DAILY' : days <= 7 ? 'WEEKLY' : 'MONTHLY';
}

/** Add-ons have their own tab; unlimited month plans are the enterprise lanes, as in the
 *  built-in list, so a service list can fill both tabs too. */
export function categoryOf(tier: StoreTier, periodType: StorePeriod): StoreCategory {
  if (periodType === 'month' && tier === 'UNLIMITED') return 'enterprise';
  return periodType;
}

export function mapStorePlan(raw: Record<string, unknown>): StorePlan {
  const name = replyText(raw.name) ?? '';
  const nameEn = nonEmptyText(raw.name_en);
  const periodType = PERIOD_BY_CYCLE[cycleOf(raw)] ?? 'month';
  const tier: StoreTier = raw.plan_type === 'GEEK_4H' || raw.tier === 'UNLIMITED' ? 'UNLIMITED' : 'PRO_5H';
  const modelIds = textList(raw.allowed_model_ids);
  const models = modelIds ? modelIds.join(' / ') : 'GPT-6 / Claude 5 / DeepSeek';
  const price = lenientNumber(raw.price) ?? 0;
  return {
    id: replyText(raw.id) ?? '',
    fromCatalogue: true,
    name,
    name_en: nameEn,
    tier,
    periodType,
    category: categoryOf(tier, periodType),
    price: `$${price.toFixed(2)}`,
    period: PERIOD_LABEL[periodType],
    recommended: periodType === 'month',
    desc: nonEmptyText(raw.description) ?? `${name} - 极速直连专线，充沛滑动配额保障。`,
    desc_en:
      nonEmptyText(raw.description_en) ?? `${nameEn || name} - High-availability dedicated route with dynamic rolling quota.`,
    features: textList(raw.features) ?? [
      '动态算力全天候平滑刷新，算力实时充沛',
      `覆盖 ${models}`,
      '官方 Codex / OpenCode 双桌面客户端一键免登直连',
      '高可用专线 Prompt Cache 亲和加速',
    ],
    features_en: textList(raw.features_en) ?? [
      '24/7 continuous dynamic compute refresh, always ready',
      `Covers ${models}`,
      'Direct 1-click login via Codex / OpenCode desktop apps',
      'Dedicated route Prompt Cache acceleration',
    ],
  };
}

type BuiltIn = [id: string, name: string, tier: StoreTier, period: StorePeriod, category: StoreCategory, price: string, label: string, desc: string, features: string[]];

const BUILT_IN: BuiltIn[] = [
  ['sub_plan_dual_monthly', 'Claude 3.7 & GPT-6 Astra 双模月度尊享订阅', 'PRO_5H', 'month', 'month', '$20.00', '/ 月',
    '对标官方标准 Plus 会员，全月畅享 Claude 3.7 Sonnet 与 GPT-6 Astra 双主力顶级旗舰专线。',
    ['顶级旗舰专线独享，毫秒级极速响应与超高吞吐', '覆盖 Claude 3.7 Sonnet / GPT-6 Astra / GPT-5.6 Sol', '官方 Codex / OpenCode 双桌面客户端一键免登直连']],
  ['sub_plan_gpt4o_weekly', 'GPT-6 Astra / Sol 全能周度冲刺卡', 'PRO_5H', 'week', 'week', '$7.00', '/ 周',
    '7天专项攻坚周包，尊享 GPT-6 Astra 旗舰全能与 GPT-5.6 Sol 深度推理支持，全面加速工程研发。',
    ['支持 GPT-6 Astra 顶配模型与 Sol 深度推理', '全天候充沛算力保障，适合连续敏捷攻坚', '全专线智能路由与故障秒级自动漂移']],
  ['sub_plan_claude37_daily', 'Claude 3.7 Sonnet 极速畅享日卡', 'PRO_5H', 'day', 'day', '$2.00', '/ 天',
    '单日极速畅享 Claude 3.7 旗舰全能编码与混合推理能力，极低门槛即开即用，随用随充沛。',
    ['全天候动态算力平滑刷新，算力实时充沛', '覆盖 claude-3-7-sonnet / claude-3-5-sonnet', '官方 Codex / OpenCode 双桌面客户端一键免登直连']],
  ['sub_plan_deepseek_monthly', 'DeepSeek R1 / V3 满血推理月度包', 'PRO_5H', 'month', 'month', '$15.00', '/ 月',
    '满血 671B DeepSeek-R1 深度思考模型，不限时段畅享，超低延时与代码架构深度推理。',
    ['满血 671B DeepSeek-R1 深度推理无阉割', 'DeepSeek-V3 高吞吐代码补全', '专线通道超低延迟，不限高峰期拥堵']],
  ['store_plan_unlimited', 'Zarvo Pro 企业尊享通道', 'UNLIMITED', 'month', 'enterprise', '$200.00', '/ 月',
    '面向高频团队与重度自动化场景，不限 5 小时滑动周期，全天候超大并发高吞吐。',
    ['全天候不设 5 小时额度上限，全模型随心调用', '最高支持 20 并发高吞吐流水线', '局域网多台设备共享同一实例网关']],
  ['store_plan_team', '团队席位专享集群', 'UNLIMITED', 'month', 'enterprise', '$500.00', '/ 月',
    '包含 10 个独立席位与私有化节点反代，企业级合规日志与 Token 团队配额分配。',
    ['包含 10 个团队工程师席位独立账号', '独享香港 BGP 专线独立网关 IP', '支持企业 LDAP/SSO 统一鉴权对接']],
  ['store_plan_boost', 'Token 应急加油包', 'PRO_5H', 'addon', 'addon', '$2.00', '/ 次',
    '当 5 小时或周额度用尽且急需重度编码时，即时为当前窗口追加 100,000 Tokens。',
    ['立即生效，单次追加 100k Tokens', '永不过期，直到本次消耗完毕', '可与任意天/周/月卡套餐叠加使用']],
  ['store_plan_mega_pack', '100万 Token 扩容流量池', 'UNLIMITED', 'addon', 'addon', '$10.00', '/ 包',
    '不限时间与周期的按量包，支持所有模型按标准费率扣减，长远编码无忧储备。',
    ['一次性到账 1,000,000 算力 Token', '不限使用时长，永久有效不过期', '可供局域网内任意客户端随时抵扣']],
];

export function builtInStorePlans(): StorePlan[] {
  return BUILT_IN.map(([id, name, tier, periodType, category, price, period, desc, features]) => ({
    id,
    name,
    tier,
    periodType,
    category,
    price,
    period,
    recommended: id === 'sub_plan_dual_monthly',
    desc,
    features,
    fromCatalogue: false,
  }));
}
