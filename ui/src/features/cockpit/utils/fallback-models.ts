// Models shown on a plan card that carries no model list of its own (a card the page made
// before the service listed the plan): a built-in list by period, with typical latencies.
import type { ModelEntry, PeriodType } from '@/types/account';

const model = (id: string, name: string, provider: string, contextWindow: string, latencyMs: number): ModelEntry => ({
  id,
  name,
  provider,
  contextWindow,
  status: 'idle',
  latencyMs,
});

const CLAUDE = model('claude-3-5-sonnet', 'Claude 3.5 Sonnet', 'Anthropic', '200K', 168);
const GPT4O = model('gpt-4o', 'GPT-4o (Omni)', 'OpenAI', '128K', 195);
const QWEN = model('qwen-2-5-coder', 'Qwen 2.5 Coder 32B', 'Aliyun', '128K', 76);

export function fallbackModels(period: PeriodType): ModelEntry[] {
  if (period === 'day') return [CLAUDE, GPT4O];
  if (period === 'week') return [CLAUDE, GPT4O, model('deepseek-v3', 'DeepSeek-V3', 'DeepSeek', '64K', 88), QWEN];
  return [
    CLAUDE,
    GPT4O,
    model('deepseek-r1', 'DeepSeek-R1 (Reasoning)', 'DeepSeek', '64K', 92),
    model('deepseek-v3', 'DeepSeek-V3', 'DeepSeek', '64K', 86),
    QWEN,
    model('gemini-1-5-pro', 'Gemini 1.5 Pro', 'Google', '1M', 172),
    model('gpt-4o-mini', 'GPT-4o-mini', 'OpenAI', '128K', 110),
  ];
}
