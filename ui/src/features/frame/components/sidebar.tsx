// The tab rail: brand button, one icon per main tab with its label as hover text, and the
// theme switch at the bottom.
import { BarChart3, Bell, CreditCard, Moon, Package, Settings, ShoppingBag, Sun } from 'lucide-react';
import type { ComponentType } from 'react';
import type { TranslationKey } from '@/i18n/translate';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { useAppStore, type TabId } from '@/stores/app-store';
import { BrandMark } from '@/components/brand-mark';

interface TabEntry {
  id: TabId;
  labelKey: TranslationKey;
  Icon: ComponentType<{ className?: string }>;
}

const TABS: TabEntry[] = [
  { id: 'plans', labelKey: 'cockpit.sidebar.plans', Icon: Package },
  { id: 'shop', labelKey: 'cockpit.sidebar.shop', Icon: ShoppingBag },
  { id: 'transactions', labelKey: 'cockpit.sidebar.transactions', Icon: CreditCard },
  { id: 'analytics', labelKey: 'cockpit.sidebar.analytics', Icon: BarChart3 },
  { id: 'notifications', labelKey: 'cockpit.sidebar.notifications', Icon: Bell },
  { id: 'settings', labelKey: 'cockpit.sidebar.settings', Icon: Settings },
];

export function Sidebar() {
  const { t, brandName } = useI18n();
  const unreadCount = useAppStore((s) => s.unreadCount);
  const activeTab = useAppStore((s) => s.activeTab);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const planCount = useAppStore((s) => s.plans.length);
  const theme = useAppStore((s) => s.theme);
  const toggleDarkMode = useAppStore((s) => s.toggleDarkMode);
  const logoUrl = useAppStore((s) => s.brandSettings?.logo_light_url);
  const themeLabel = theme === 'light' ? t('cockpit.sidebar.switchToDark') : t('cockpit.sidebar.switchToLight');

  return (
    <nav className="flex w-[72px] shrink-0 flex-col items-center gap-1 border-r bg-card/60 py-3" aria-label="main">
      <button type="button" title={brandName} onClick={() => setActiveTab('plans')} className="mb-3 flex flex-col items-center gap-1">
        <BrandMark logoUrl={logoUrl} className="h-9 w-9" />
        <span className="max-w-[64px] truncate text-[10px] font-semibold text-muted-foreground">{brandName}</span>
      </button>

      {TABS.map(({ id, labelKey, Icon }) => {
        const active = activeTab === id;
        const unread = id === 'notifications' && unreadCount > 0;
        const label = unread ? `${t(labelKey)} (${t('cockpit.notifications.unreadCount', { count: unreadCount })})` : t(labelKey);
        return (
          <button
            key={id}
            type="button"
            title={label}
            aria-label={t(labelKey)}
            aria-current={active ? 'page' : undefined}
            data-testid={`tab-${id}`}
            onClick={() => setActiveTab(id)}
            className={cn(
              'group relative flex h-11 w-11 items-center justify-center rounded-xl transition-all',
              active
                ? 'bg-primary text-primary-foreground shadow-md shadow-primary/30'
                : 'text-muted-foreground hover:bg-muted hover:text-foreground',
            )}
          >
            <Icon className="h-5 w-5" />
            {id === 'plans' && planCount > 0 && (
              <span className="absolute -right-1 -top-1 flex h-4 min-w-4 items-center justify-center rounded-full bg-destructive px-1 text-[10px] font-bold text-white">
                {planCount}
              </span>
            )}
            {unread && <span data-testid="unread-dot" className="absolute right-1.5 top-1.5 h-2 w-2 rounded-full bg-destructive ring-2 ring-card" />}
            <span className="pointer-events-none absolute left-14 z-40 hidden whitespace-nowrap rounded-md bg-foreground px-2 py-1 text-xs text-background shadow-lg group-hover:block">
              {t(labelKey)}
            </span>
          </button>
        );
      })}

      <div className="flex-1" />
      <button
        type="button"
        title={themeLabel}
        aria-label={themeLabel}
        data-testid="theme-toggle"
        onClick={toggleDarkMode}
        className="flex h-11 w-11 items-center justify-center rounded-xl text-muted-foreground transition-colors hover:bg-muted hover:text-foreground"
      >
        {theme === 'light' ? <Moon className="h-5 w-5" /> : <Sun className="h-5 w-5" />}
      </button>
    </nav>
  );
}
