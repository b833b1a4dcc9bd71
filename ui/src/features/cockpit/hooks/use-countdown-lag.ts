// The whole seconds a shown countdown line is ahead of the store's countdowns: it follows the
// page's second hand, so that a tick re-renders the lines alone and not every view of the plans.
import { useSyncExternalStore } from 'react';
import { countdownLag, useAppStore } from '@/stores/app-store';

export function useCountdownLag(): number {
  const countdownsAsOf = useAppStore((s) => s.countdownsAsOf);
  const clock = useAppStore((s) => s.countdownClock);
  const now = useSyncExternalStore(clock.subscribe, clock.now);
  return countdownLag(now, countdownsAsOf);
}
