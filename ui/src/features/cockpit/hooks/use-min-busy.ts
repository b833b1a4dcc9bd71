// Runs an action and reports it busy until it ends and at least a minimum time after that, so
// a fast refresh still shows that it happened and cannot be pressed again at once.
import { useCallback, useEffect, useRef, useState } from 'react';

export const REFRESH_HOLD_MS = 500;

export function useMinBusy(action: () => Promise<unknown>, holdMs = REFRESH_HOLD_MS) {
  const [busy, setBusy] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const run = useCallback(async () => {
    if (timer.current) clearTimeout(timer.current);
    setBusy(true);
    try {
      await action();
    } finally {
      timer.current = setTimeout(() => setBusy(false), holdMs);
    }
  }, [action, holdMs]);

  return { busy, run };
}
