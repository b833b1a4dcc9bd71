// The screen of the active tab. Screens of later features plug in here; until then their
// tabs show an empty main area.
import type { ReactNode } from 'react';
import { SettingsScreen } from '@/features/settings';
import { LiveChatScreen } from '@/features/support';
import { useAppStore, type TabId } from '@/stores/app-store';

const SCREENS: Partial<Record<TabId, () => ReactNode>> = {
  settings: () => <SettingsScreen />,
  'support-chat': () => <LiveChatScreen />,
};

export function MainArea() {
  const activeTab = useAppStore((s) => s.activeTab);
  const screen = SCREENS[activeTab];
  return (
    <main className="relative min-w-0 flex-1 overflow-y-auto" data-testid="main-area" data-tab={activeTab}>
      {screen ? screen() : null}
    </main>
  );
}
