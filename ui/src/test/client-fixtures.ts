// Records for the client centre's tests: a model entry, a text plan with its key and one
// model, and a detected installed client, each changed by what a case overrides.
import type { ModelEntry, PlanRecord } from '@/types/account';
import type { DetectedClientInfo } from '@/types/native';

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

export function detected(id: string, extra: Partial<DetectedClientInfo> = {}): DetectedClientInfo {
  return {
    id,
    name: id,
    installed: true,
    install_path: `/opt/${id}/${id}`,
    version: '1.0',
    is_running: false,
    config_path: null,
    download_url: '',
    source: 'standard_path',
    ...extra,
  };
}
