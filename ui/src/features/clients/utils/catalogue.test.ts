// Merging a detection answer into the client list: what it replaces and keeps, placeholder
// paths on the first answer, and answers that change nothing.
import { describe, expect, it } from 'vitest';
import { detected } from '@/test/client-fixtures';
import { builtInClients, mergeDetection } from './catalogue';

describe('detection merge', () => {
  it('replaces status fields, keeps name and bound plan, ignores unknown ids', () => {
    const merged = mergeDetection(
      builtInClients(),
      [detected('codex', { is_running: true, source: 'running_process' }), detected('cursor')],
      false,
    )!;
    expect(merged.map((c) => c.id)).toEqual(['codex', 'claude', 'opencode', 'hermes', 'clawbot']);
    expect(merged[0]).toMatchObject({
      name: 'Codex Desktop',
      boundPlanId: 'plan_4h_pro',
      installPath: '/opt/codex/codex',
      isRunning: true,
      source: 'running_process',
    });
    expect(merged[1]).toEqual(builtInClients()[1]);
  });

  it('drops placeholder paths on the first answer and keeps known ones later', () => {
    const missing = detected('codex', { installed: false, install_path: null, version: null, source: null });
    expect(mergeDetection(builtInClients(), [missing], true)![0]).toMatchObject({ installed: false, installPath: undefined, version: undefined });
    const known = mergeDetection(builtInClients(), [detected('codex')], true)!;
    expect(mergeDetection(known, [{ ...missing, installed: true }], false)![0]!.installPath).toBe('/opt/codex/codex');
  });

  it('changes nothing for an empty or absent answer', () => {
    expect(mergeDetection(builtInClients(), [], true)).toBeNull();
    expect(mergeDetection(builtInClients(), null, true)).toBeNull();
  });
});
