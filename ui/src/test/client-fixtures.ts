// Records for the client centre's tests: a model entry and a text plan with its key and one
// model, each changed by what a case overrides.
import type { ModelEntry, PlanRecord } from '@/types/account';

export const model = (id: string): ModelEntry => ({ id, name: id.toUpperCase(), provider: 'x', contextWindow: '128k', status: 'idle' });

export function plan(id: string, extra: Partial<PlanRecord> = {}): PlanRecord {
  return {
    id,
    planName: id,
    periodType: 'month',
    active: false,
    isExpired: false,
    apiKey: `sk-${id}`,
    modality: 'text',
    supportedModels: [model('gpt-6-sol')],
    ...extra,
  };
}
