// The page's clock. While the window is shown, a tick a second moves the countdown lines' second
// hand, and every 30 seconds (and on window focus) the subscriptions reload silently. The store's
// countdowns themselves move a minute at a time, or at once when the first of them runs out (a
// window that refills reloads the list): a move re-renders every view of the plans and the
// tray's glance, which counts in minutes. While the window is hidden or minimised nobody looks:
// one move a minute and no reloads; showing the window catches up at once.
import { AuthService } from '@/api/auth-service';
import type { PlanRecord } from '@/types/account';
import type { AppStore } from './app-store';
import { countdownLag } from './countdown-clock';
import { tickingSeconds } from './slices/cockpit';

/** Seconds of shown time between two silent reloads. */
export const SILENT_RELOAD_SECONDS = 30;
/** The longest the store's countdowns stay behind the clock, in seconds. */
export const COUNTDOWN_MOVE_SECONDS = 60;
/** A focus that comes with the window being shown does not reload a second time. */
const RELOAD_GAP_MS = 2_000;

/** Seconds until the first ticking countdown runs out; Infinity when none ticks. */
function secondsToFirstRefill(plans: readonly PlanRecord[]): number {
  let first = Infinity;
  for (const plan of plans) {
    const seconds = tickingSeconds(plan);
    if (seconds > 0 && seconds < first) first = seconds;
  }
  return first;
}

/** Starts the clock of `store`; gives the function that stops it. */
export function startPageTicker(store: AppStore): () => void {
  let shownSeconds = 0;
  let shownAt = -Infinity;
  let timer: ReturnType<typeof setInterval> | undefined;

  const reload = () => {
    if (AuthService.isAuthenticated()) void store.getState().loadUserSubscriptions(undefined, true);
  };
  const onFocus = () => {
    if (Date.now() - shownAt >= RELOAD_GAP_MS) reload();
  };
  // Moves the second hand to now and, when the store's countdowns are due (or `force`), moves
  // them by the whole seconds they are behind; gives the seconds the hand moved.
  let hand = Date.now();
  const step = (force: boolean) => {
    const state = store.getState();
    const now = Date.now();
    const moved = Math.floor((now - hand) / 1000);
    hand += moved * 1000;
    state.countdownClock.set(now);
    const lag = countdownLag(now, state.countdownsAsOf);
    if (lag > 0 && (force || lag >= COUNTDOWN_MOVE_SECONDS || lag >= secondsToFirstRefill(state.plans))) {
      state.tickCountdowns(lag);
    }
    return moved;
  };
  const hidden = () => document.visibilityState === 'hidden';
  const shownTick = () => {
    shownSeconds += step(false);
    if (shownSeconds < SILENT_RELOAD_SECONDS) return;
    shownSeconds = 0;
    reload();
  };
  const schedule = () => {
    clearInterval(timer);
    timer = hidden() ? setInterval(() => step(true), COUNTDOWN_MOVE_SECONDS * 1000) : setInterval(shownTick, 1_000);
  };
  const onVisibility = () => {
    step(true);
    if (!hidden()) {
      shownSeconds = 0;
      shownAt = Date.now();
      reload();
    }
    schedule();
  };

  document.addEventListener('visibilitychange', onVisibility);
  window.addEventListener('focus', onFocus);
  schedule();
  return () => {
    clearInterval(timer);
    document.removeEventListener('visibilitychange', onVisibility);
    window.removeEventListener('focus', onFocus);
  };
}
