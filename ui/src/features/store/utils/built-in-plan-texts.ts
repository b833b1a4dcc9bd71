// The built-in store list in Traditional Chinese and English (its Simplified Chinese texts live
// with the list itself). These plans are the page's own, shown while the service's catalogue is
// missing, so they follow the chosen language; the service's plans are shown as sent.
import type { StorePeriod } from './store-plan-catalogue';

export interface PlanTexts {
  name: string;
  desc: string;
  features: string[];
}

type Translated = Record<string, PlanTexts>;

const zhTW: Translated = {
  sub_plan_dual_monthly: {
    name: 'Claude 3.7 & GPT-6 Astra 雙模月度尊享訂閱',
    desc: '對標官方標準 Plus 會員，全月暢享 Claude 3.7 Sonnet 與 GPT-6 Astra 雙主力頂級旗艦專線。',
    features: ['頂級旗艦專線獨享，毫秒級極速回應與超高吞吐', '涵蓋 Claude 3.7 Sonnet / GPT-6 Astra / GPT-5.6 Sol', '官方 Codex / OpenCode 雙桌面客戶端一鍵免登入直連'],
  },
  sub_plan_gpt4o_weekly: {
    name: 'GPT-6 Astra / Sol 全能週度衝刺卡',
    desc: '7天專項攻堅週包，尊享 GPT-6 Astra 旗艦全能與 GPT-5.6 Sol 深度推理支援，全面加速工程研發。',
    features: ['支援 GPT-6 Astra 頂配模型與 Sol 深度推理', '全天候充沛算力保障，適合連續敏捷攻堅', '全專線智慧路由與故障秒級自動切換'],
  },
  sub_plan_claude37_daily: {
    name: 'Claude 3.7 Sonnet 極速暢享日卡',
    desc: '單日極速暢享 Claude 3.7 旗艦全能編碼與混合推理能力，極低門檻即開即用，隨用隨充沛。',
    features: ['全天候動態算力平滑恢復，算力即時充沛', '涵蓋 claude-3-7-sonnet / claude-3-5-sonnet', '官方 Codex / OpenCode 雙桌面客戶端一鍵免登入直連'],
  },
  sub_plan_deepseek_monthly: {
    name: 'DeepSeek R1 / V3 滿血推理月度包',
    desc: '滿血 671B DeepSeek-R1 深度思考模型，不限時段暢享，超低延遲與程式架構深度推理。',
    features: ['滿血 671B DeepSeek-R1 深度推理無刪減', 'DeepSeek-V3 高吞吐程式碼補全', '專線通道超低延遲，不受尖峰時段壅塞'],
  },
  store_plan_unlimited: {
    name: 'Zarvo Pro 企業尊享通道',
    desc: '面向高頻團隊與重度自動化情境，不限 5 小時滑動週期，全天候超大並行高吞吐。',
    features: ['全天候不設 5 小時額度上限，全模型隨心呼叫', '最高支援 20 並行高吞吐管線', '區域網路多台裝置共用同一實例閘道'],
  },
  store_plan_team: {
    name: '團隊席位專享叢集',
    desc: '包含 10 個獨立席位與私有化節點反向代理，企業級合規日誌與 Token 團隊額度分配。',
    features: ['包含 10 個團隊工程師席位獨立帳號', '獨享香港 BGP 專線獨立閘道 IP', '支援企業 LDAP/SSO 統一驗證對接'],
  },
  store_plan_boost: {
    name: 'Token 應急加油包',
    desc: '當 5 小時或週額度用盡且急需大量編碼時，即時為目前視窗追加 100,000 Tokens。',
    features: ['立即生效，單次追加 100k Tokens', '永不過期，直到本次消耗完畢', '可與任意天/週/月卡方案疊加使用'],
  },
  store_plan_mega_pack: {
    name: '100萬 Token 擴容流量池',
    desc: '不限時間與週期的按量包，支援所有模型按標準費率扣減，長遠編碼無憂儲備。',
    features: ['一次性到帳 1,000,000 算力 Token', '不限使用時長，永久有效不過期', '可供區域網路內任意客戶端隨時抵扣'],
  },
};

const enUS: Translated = {
  sub_plan_dual_monthly: {
    name: 'Claude 3.7 & GPT-6 Astra Dual Monthly',
    desc: 'On par with the official Plus membership: a whole month of Claude 3.7 Sonnet and GPT-6 Astra on premium dedicated lines.',
    features: ['Premium dedicated line with millisecond responses and high throughput', 'Covers Claude 3.7 Sonnet / GPT-6 Astra / GPT-5.6 Sol', 'One-click sign-in-free setup for the Codex / OpenCode desktop apps'],
  },
  sub_plan_gpt4o_weekly: {
    name: 'GPT-6 Astra / Sol Weekly Sprint',
    desc: 'A 7-day pass for focused work: GPT-6 Astra for everything and GPT-5.6 Sol for deep reasoning.',
    features: ['GPT-6 Astra top model and Sol deep reasoning', 'Ample compute around the clock for sustained sprints', 'Smart routing with automatic failover in seconds'],
  },
  sub_plan_claude37_daily: {
    name: 'Claude 3.7 Sonnet Day Pass',
    desc: 'One day of Claude 3.7 for coding and hybrid reasoning: low entry, ready at once.',
    features: ['Compute refills smoothly around the clock', 'Covers claude-3-7-sonnet / claude-3-5-sonnet', 'One-click sign-in-free setup for the Codex / OpenCode desktop apps'],
  },
  sub_plan_deepseek_monthly: {
    name: 'DeepSeek R1 / V3 Full Reasoning Monthly',
    desc: 'The full 671B DeepSeek-R1 reasoning model at any hour, with very low latency for deep code reasoning.',
    features: ['Full 671B DeepSeek-R1 reasoning, nothing cut', 'DeepSeek-V3 high-throughput code completion', 'Very low latency, no peak-hour congestion'],
  },
  store_plan_unlimited: {
    name: 'Zarvo Pro Enterprise Lane',
    desc: 'For busy teams and heavy automation: no 5-hour rolling window, high concurrency around the clock.',
    features: ['No 5-hour quota cap, every model at will', 'Up to 20 concurrent high-throughput pipelines', 'Several devices on the LAN share one gateway'],
  },
  store_plan_team: {
    name: 'Team Seat Cluster',
    desc: '10 seats with a private relay node, compliance logs and team token quotas.',
    features: ['10 separate engineer seat accounts', 'Dedicated Hong Kong BGP gateway IP', 'Enterprise LDAP/SSO sign-in'],
  },
  store_plan_boost: {
    name: 'Token Boost Pack',
    desc: 'When the 5-hour or weekly quota runs out mid-task, adds 100,000 tokens to the current window at once.',
    features: ['Takes effect at once, adds 100k tokens', 'Never expires until used up', 'Stacks with any day, week or month plan'],
  },
  store_plan_mega_pack: {
    name: '1M Token Reserve Pool',
    desc: 'A pay-as-you-go pack without time limits, charged at standard rates on every model.',
    features: ['1,000,000 tokens credited at once', 'No time limit, never expires', 'Usable by any client on the LAN'],
  },
};

const PERIOD: Record<'zh-TW' | 'en-US', Record<StorePeriod, string>> = {
  'zh-TW': { day: '/ 天', week: '/ 週', month: '/ 月', addon: '/ 次' },
  'en-US': { day: '/ day', week: '/ week', month: '/ month', addon: '/ pack' },
};

const languageOf = (locale: string): 'zh-TW' | 'en-US' | null =>
  locale.toLowerCase().startsWith('en') ? 'en-US' : locale === 'zh-TW' ? 'zh-TW' : null;

/** A built-in plan's texts in the language, or none for Simplified Chinese and unknown plans. */
export function builtInPlanTexts(id: string, locale: string): PlanTexts | null {
  const language = languageOf(locale);
  if (!language) return null;
  return (language === 'en-US' ? enUS : zhTW)[id] ?? null;
}

/** A built-in plan's period label in the language, or none for Simplified Chinese. */
export function builtInPeriod(period: StorePeriod, locale: string): string | null {
  const language = languageOf(locale);
  return language ? PERIOD[language][period] : null;
}
