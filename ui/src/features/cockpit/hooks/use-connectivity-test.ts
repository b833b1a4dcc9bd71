// Connectivity results of one plan's models: one model at a time, or all of them one after
// another 160 ms apart. Results belong to the plan and its period and are dropped when either
// changes.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ModelEntry } from '@/types/account';
import { probeGateway } from '../api/probe-gateway';

export const TEST_ALL_GAP_MS = 160;

type Result = Pick<ModelEntry, 'status' | 'latencyMs' | 'failure'>;

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export function useConnectivityTest(planKey: string, gatewayBase: string, apiKey: string | undefined) {
  const [results, setResults] = useState<Record<string, Result>>({});
  const generation = useRef(0);

  useEffect(() => {
    generation.current += 1;
    setResults({});
  }, [planKey]);

  const runOne = useCallback(
    async (modelId: string, run: number) => {
      const outcome = await probeGateway(gatewayBase, apiKey);
      if (run !== generation.current) return;
      setResults((current) => ({
        ...current,
        [modelId]: outcome.ok ? { status: 'success', latencyMs: outcome.latencyMs } : { status: 'failed', failure: outcome.reason },
      }));
    },
    [gatewayBase, apiKey],
  );

  const testOne = useCallback(
    (modelId: string) => {
      setResults((current) => ({ ...current, [modelId]: { status: 'testing' } }));
      void runOne(modelId, generation.current);
    },
    [runOne],
  );

  const testAll = useCallback(
    async (modelIds: readonly string[]) => {
      const run = generation.current;
      setResults((current) => ({ ...current, ...Object.fromEntries(modelIds.map((id) => [id, { status: 'testing' } as Result])) }));
      for (const [index, id] of modelIds.entries()) {
        if (index > 0) await wait(TEST_ALL_GAP_MS);
        if (run !== generation.current) return;
        await runOne(id, run);
      }
    },
    [runOne],
  );

  return { results, testOne, testAll };
}
