// A text that follows the page's second hand without React: each tick writes it straight into
// its element, and only when it changed. The ticking countdown is the one thing on screen that
// moves every second; a React render for it each second costs more than the text change itself.
import { useLayoutEffect, type RefObject } from 'react';
import { countdownLag, useAppStore } from '@/stores/app-store';

/**
 * Gives `textAt(lag)` as of this render, and keeps `ref`'s element showing it at every tick,
 * where `lag` is the whole seconds the second hand is past the store's countdowns.
 */
export function useSecondHandText(ref: RefObject<HTMLElement | null>, textAt: (lag: number) => string): string {
  const countdownsAsOf = useAppStore((s) => s.countdownsAsOf);
  const clock = useAppStore((s) => s.countdownClock);
  const rendered = textAt(countdownLag(clock.now(), countdownsAsOf));
  // Runs again after each render (about once a minute, when the store moves), so every tick
  // draws with the latest render's `textAt`.
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const draw = () => {
      const text = textAt(countdownLag(clock.now(), countdownsAsOf));
      if (element.textContent !== text) element.textContent = text;
    };
    draw();
    return clock.subscribe(draw);
  });
  return rendered;
}
