// The page's second hand for the countdown lines. Moving the store's countdowns re-renders every
// view of the plans and recomputes the tray's glance, so the store moves them a minute at a time
// (see page-ticker); in between, only the lines that show seconds follow this clock, which
// notifies its own listeners and nobody else.
export interface CountdownClock {
  /** The time of the last tick, in milliseconds since the epoch. */
  now: () => number;
  set: (now: number) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createCountdownClock(start = Date.now()): CountdownClock {
  let now = start;
  const listeners = new Set<() => void>();
  return {
    now: () => now,
    set: (next) => {
      if (next === now) return;
      now = next;
      for (const listener of listeners) listener();
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** Whole seconds that `clockNow` is past the moment the store's countdowns held; never below 0. */
export function countdownLag(clockNow: number, countdownsAsOf: number): number {
  return Math.max(0, Math.floor((clockNow - countdownsAsOf) / 1000));
}
