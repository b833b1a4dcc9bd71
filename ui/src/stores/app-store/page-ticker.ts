// The page's clock. While the window is shown, a tick a second advances the quota countdowns
// and every 30 seconds (and on window focus) the subscriptions reload silently. While it is
// hidden or minimised nobody looks: one step a minute advances the countdowns by the time
// that passed (the tray counts in minutes) and the reloads wait; showing the window catches
// up at once.
import { AuthService } from '@/api/auth-service';
import type { AppStore } from './app-store';

/** Seconds of shown time between two silent reloads. */
export const SILENT_RELOAD_SECONDS = 30;
/** How often the countdowns move while the window is hidden. */
export const HIDDEN_STEP_MS = 60_000;
/** A focus that comes with the window being shown does not reload a second time. */
const RELOAD_GAP_MS = 2_000;

/** Starts the clock of `store`; gives the function that stops it. */
export function startPageTicker(store: AppStore): () => void {
  let last = Date.now();
  let shownSeconds = 0;
  let shownAt = -Infinity;
  let timer: ReturnType<typeof setInterval> | undefined;

  const reload = () => {
    if (AuthService.isAuthenticated()) void store.getState().loadUserSubscriptions(undefined, true);
  };
  const onFocus = () => {
    if (Date.now() - shownAt >= RELOAD_GAP_MS) reload();
  };
  // Whole seconds since the last step; what is left of a second carries over.
  const advance = () => {
    const seconds = Math.floor((Date.now() - last) / 1000);
    if (seconds <= 0) return 0;
    last += seconds * 1000;
    store.getState().tickCountdowns(seconds);
    return seconds;
  };
  const hidden = () => document.visibilityState === 'hidden';
  const shownTick = () => {
    shownSeconds += advance();
    if (shownSeconds < SILENT_RELOAD_SECONDS) return;
    shownSeconds = 0;
    reload();
  };
  const schedule = () => {
    clearInterval(timer);
    timer = hidden() ? setInterval(advance, HIDDEN_STEP_MS) : setInterval(shownTick, 1_000);
  };
  const onVisibility = () => {
    if (!hidden()) {
      advance();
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
