// The page-drawn title bar: brand and version, update button, port chip, drag space, wallet,
// language switcher, account and the window buttons. A press on its empty parts moves the
// window; a double click there toggles maximizing.
import type { MouseEvent } from 'react';
import { LogOut, RefreshCw, Wallet } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { settings } from '@/config/settings';
import { useI18n } from '@/i18n/use-i18n';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { useAppStore } from '@/stores/app-store';
import { useUpdateButton } from '../hooks/use-update-button';
import { isDragTarget } from '../utils/drag-target';
import { BrandMark } from '@/components/brand-mark';
import { LanguageSwitcher } from './language-switcher';
import { WindowButtons } from './window-buttons';

export function TitleBar() {
  const { t, brandName } = useI18n();
  const user = useAppStore((s) => s.user);
  // A boolean, not the list: the countdown replaces the list every second.
  const hasActivePlan = useAppStore((s) => s.plans.some((plan) => plan.active));
  const port = useAppStore((s) => s.gateway.port);
  const logoUrl = useAppStore((s) => s.brandSettings?.logo_light_url);
  const portalBrand = useAppStore((s) => s.brandSettings?.brand_name);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const setActiveModal = useAppStore((s) => s.setActiveModal);
  const logout = useAppStore((s) => s.logout);
  const { checking, check } = useUpdateButton();

  const isVip = hasActivePlan || user.membershipLevel === 'VIP';

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || !isDragTarget(event.target)) return;
    void DesktopBridge.startDragging();
  };
  const onDoubleClick = (event: MouseEvent) => {
    if (isDragTarget(event.target)) void DesktopBridge.toggleMaximizeWindow();
  };

  return (
    <header
      data-testid="title-bar"
      onMouseDown={onMouseDown}
      onDoubleClick={onDoubleClick}
      className="glass-panel drag-region relative z-30 flex h-12 shrink-0 items-center gap-2 border-x-0 border-t-0 pl-4"
    >
      <div className="flex items-center gap-2.5">
        <BrandMark logoUrl={logoUrl} />
        <span className="text-[15px] font-semibold tracking-tight">{portalBrand || brandName}</span>
        <span className="rounded bg-muted px-1.5 py-0.5 font-mono text-[10px] font-medium text-muted-foreground">
          {settings.pageVersion}
        </span>
      </div>

      <Button
        variant="ghost"
        size="sm"
        className="no-drag ml-2 h-7"
        disabled={checking}
        onClick={check}
        data-testid="update-button"
      >
        <RefreshCw className={checking ? 'h-3.5 w-3.5 animate-spin' : 'h-3.5 w-3.5'} />
        {checking ? t('cockpit.header.checking') : t('cockpit.header.checkUpdate')}
      </Button>

      <span
        title={t('cockpit.header.gatewayPortTooltip', { port })}
        data-testid="port-chip"
        className="no-drag flex h-6 items-center gap-1.5 rounded-full border bg-card px-2.5 font-mono text-[11px] text-muted-foreground"
      >
        <span className="h-1.5 w-1.5 rounded-full bg-success" />:{port}
      </span>

      <div className="h-full flex-1" data-testid="title-drag-space" />

      <div className="no-drag flex items-center gap-1.5">
        {user.isLoggedIn && (
          <>
            <button
              type="button"
              title={t('cockpit.header.walletTooltip')}
              onClick={() => setActiveTab('wallet-recharge')}
              data-testid="wallet-chip"
              className="flex h-8 items-center gap-1.5 rounded-full border bg-card px-3 text-xs transition-colors hover:border-primary/40"
            >
              <Wallet className="h-3.5 w-3.5 text-primary" />
              <span className="text-muted-foreground">{t('cockpit.header.walletLabel')}</span>
              <span className="font-semibold tabular-nums">${user.balance.toFixed(2)}</span>
            </button>
            <Button size="sm" className="h-8 rounded-full px-3.5" title={t('cockpit.header.rechargeTooltip')} onClick={() => setActiveTab('wallet-recharge')}>
              {t('cockpit.header.rechargeBtn')}
            </Button>
          </>
        )}

        <LanguageSwitcher />

        {user.isLoggedIn ? (
          <div className="flex items-center gap-2 pl-1" data-testid="account-chip">
            <span className="flex h-8 w-8 items-center justify-center rounded-full bg-gradient-to-br from-indigo-500 to-cyan-500 text-sm font-semibold text-white">
              {(user.username[0] ?? '?').toUpperCase()}
            </span>
            <div className="hidden flex-col leading-tight md:flex">
              <span className="max-w-[160px] truncate text-xs font-medium" data-testid="account-email">{user.email}</span>
              <span>
                <Badge tone={isVip ? 'vip' : 'neutral'} className="px-1.5 py-0 text-[9px]">{isVip ? 'VIP' : 'FREE'}</Badge>
              </span>
            </div>
            <button
              type="button"
              title={t('cockpit.header.logoutTooltip')}
              aria-label={t('cockpit.header.logoutTooltip')}
              data-testid="logout-button"
              onClick={logout}
              className="rounded-md p-2 text-muted-foreground transition-colors hover:bg-muted hover:text-destructive"
            >
              <LogOut className="h-4 w-4" />
            </button>
          </div>
        ) : (
          <Button size="sm" className="h-8 px-3.5" onClick={() => setActiveModal('auth')} data-testid="open-auth">
            {t('cockpit.header.loginRegister')}
          </Button>
        )}
      </div>

      <WindowButtons />
    </header>
  );
}
