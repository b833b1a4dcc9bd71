// A store for tests of one screen or dialog: the lifecycle's start-up loads (public plans,
// sign-in restore, brand settings, notifications) do nothing, so only what the test sets shows.
import { createAppStore, type AppStore } from '@/stores/app-store';

export function quietStore(): AppStore {
  const store = createAppStore();
  store.setState({
    loadPublicPlans: async () => undefined,
    restoreSession: async () => undefined,
    fetchBrandSettings: async () => undefined,
    fetchNotifications: async () => undefined,
  });
  return store;
}
