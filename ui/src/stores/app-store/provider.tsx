// AppStoreProvider: creates the central store once, exposes it as window.__appStore, and runs
// the start-up sequence (plan list, sign-in restore and portal configuration in parallel),
// the expired-sign-in listener and the page's clock (countdowns and silent reloads) for the
// page's lifetime.
import { createContext, useContext, useEffect, useRef, type ReactNode } from 'react';
import { useStore } from 'zustand';
import { PageEvents } from '@/lib/events';
import { createAppStore, type AppState, type AppStore } from './app-store';
import { startPageTicker } from './page-ticker';

const StoreContext = createContext<AppStore | null>(null);

declare global {
  interface Window {
    __appStore?: AppStore;
  }
}

/** Starts the store's background work; gives the function that stops it. */
export function startAppLifecycle(store: AppStore): () => void {
  const state = store.getState();
  void state.loadPublicPlans();
  void state.restoreSession();
  void state.fetchBrandSettings();
  void state.fetchNotifications(true);
  // A sign-in or sign-out changes whose notifications are shown, and may bring new popups; the
  // list of the session before is dropped when it lands.
  const stopWatchingSignIn = store.subscribe((now, before) => {
    if (now.sessionGeneration !== before.sessionGeneration) void now.fetchNotifications(true);
  });

  const onUnauthorized = () => store.getState().handleUnauthorized();
  window.addEventListener(PageEvents.unauthorized, onUnauthorized);
  const stopTicker = startPageTicker(store);

  return () => {
    window.removeEventListener(PageEvents.unauthorized, onUnauthorized);
    stopTicker();
    stopWatchingSignIn();
  };
}

export function AppStoreProvider({ children, store: given }: { children: ReactNode; store?: AppStore }) {
  const storeRef = useRef<AppStore | null>(given ?? null);
  if (!storeRef.current) storeRef.current = createAppStore();
  const store = storeRef.current;

  useEffect(() => {
    window.__appStore = store;
    return startAppLifecycle(store);
  }, [store]);

  return <StoreContext.Provider value={store}>{children}</StoreContext.Provider>;
}

/** The store itself, for services that follow it outside rendering. */
export function useAppStoreApi(): AppStore {
  const store = useContext(StoreContext);
  if (!store) throw new Error('useAppStoreApi 必须在 AppStoreProvider 内部使用');
  return store;
}

const identity = (state: AppState) => state;

export function useAppStore(): AppState;
export function useAppStore<T>(selector: (state: AppState) => T): T;
export function useAppStore<T>(selector?: (state: AppState) => T): T | AppState {
  const store = useContext(StoreContext);
  if (!store) throw new Error('useAppStore 必须在 AppStoreProvider 内部使用');
  return useStore(store, (selector ?? identity) as (state: AppState) => T | AppState);
}
