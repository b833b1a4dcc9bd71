// The screen of the active tab. Each screen is its own chunk, loaded when its tab is first
// shown, so the first render waits only for the frame. Screens of later features add a row.
// A screen that fails to render shows its own retry message; the frame stays.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { ErrorBoundary } from '@/components/error-boundary';
import { useAppStore, type TabId } from '@/stores/app-store';

const SCREENS: Partial<Record<TabId, LazyExoticComponent<ComponentType>>> = {
  plans: lazy(() => import('@/features/cockpit').then((m) => ({ default: m.PlansScreen }))),
  transactions: lazy(() => import('@/features/wallet').then((m) => ({ default: m.TransactionsScreen }))),
  'wallet-recharge': lazy(() => import('@/features/wallet').then((m) => ({ default: m.RechargeScreen }))),
  settings: lazy(() => import('@/features/settings').then((m) => ({ default: m.SettingsScreen }))),
  analytics: lazy(() => import('@/features/analytics').then((m) => ({ default: m.AnalyticsScreen }))),
  shop: lazy(() => import('@/features/store').then((m) => ({ default: m.StoreScreen }))),
  notifications: lazy(() =>
    import('@/features/notifications/components/notifications-screen').then((m) => ({ default: m.NotificationsScreen })),
  ),
  'support-chat': lazy(() => import('@/features/support/components/live-chat-screen').then((m) => ({ default: m.LiveChatScreen }))),
};

export function MainArea() {
  const activeTab = useAppStore((s) => s.activeTab);
  const Screen = SCREENS[activeTab];
  return (
    <main className="relative min-w-0 flex-1 overflow-y-auto" data-testid="main-area" data-tab={activeTab}>
      {Screen ? (
        <ErrorBoundary key={activeTab} name={activeTab} place="screen">
          <Suspense fallback={null}>
            <Screen />
          </Suspense>
        </ErrorBoundary>
      ) : null}
    </main>
  );
}
