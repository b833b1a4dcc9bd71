// The service that keeps the tray and the desktop notifications in step with the default
// plan: it follows the store (every load and every tick of the countdown) and the language,
// and calls the bridge only when the tray's text, its quota class or the plan's share changed. A click on one
// of its notifications opens the plans tab.
import { useEffect } from 'react';
import { getBrandName, getLocale, subscribeLocale } from '@/i18n/locale-state';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { PageEvents } from '@/lib/events';
import { selectDefaultPlan, useAppStoreApi, type AppStore } from '@/stores/app-store';
import { alertNotice, readAlertMemory, stepAlerts, writeAlertMemory } from '../utils/quota-alerts';
import { glanceOf, trayStatusFor, type PlanGlance } from '../utils/tray-status';

function announce(glance: PlanGlance, enabled: boolean): void {
  const memory = readAlertMemory();
  const { memory: next, alert } = stepAlerts(memory[glance.id], glance.percent);
  memory[glance.id] = next;
  writeAlertMemory(memory);
  // Switched off, the memory still follows the share, so switching on later brings no old news.
  if (!alert || !enabled) return;
  const notice = alertNotice(alert, glance, getLocale());
  void DesktopBridge.showNotification(notice.id, notice.title, notice.body);
}

/** Starts following `store`; gives the function that stops it. */
export function startQuotaGlance(store: AppStore): () => void {
  let shownTray: string | undefined;
  let seenShare: string | undefined;

  const update = () => {
    const state = store.getState();
    const glance = glanceOf(selectDefaultPlan(state), state.user.isLoggedIn);

    const tray = trayStatusFor(glance, getLocale(), getBrandName(), state.user.isLoggedIn);
    const trayKey = JSON.stringify(tray);
    if (trayKey !== shownTray) {
      shownTray = trayKey;
      void DesktopBridge.setTrayStatus(tray);
    }

    // Expired and image plans have no 5-hour window to announce.
    const watched = glance && !glance.expired && !glance.image ? glance : null;
    const shareKey = watched ? `${watched.id}:${watched.percent}` : undefined;
    if (shareKey === seenShare) return;
    seenShare = shareKey;
    if (watched) announce(watched, state.quotaAlertsEnabled);
  };

  const onActivated = () => store.getState().setActiveTab('plans');
  window.addEventListener(PageEvents.notificationActivated, onActivated);
  const stopStore = store.subscribe(update);
  const stopLocale = subscribeLocale(update);
  update();
  return () => {
    window.removeEventListener(PageEvents.notificationActivated, onActivated);
    stopStore();
    stopLocale();
  };
}

export function useQuotaGlance(): void {
  const store = useAppStoreApi();
  useEffect(() => startQuotaGlance(store), [store]);
}
