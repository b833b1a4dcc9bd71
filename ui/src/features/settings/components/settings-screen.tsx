// The settings screen: the local relay, default plan, tray and desktop notifications,
// and community support.
import { useI18n } from '@/i18n/use-i18n';
import { CommunitySection } from './community-section';
import { DefaultPlanPanel } from './default-plan-panel';
import { DesktopAlertsPanel } from './desktop-alerts-panel';
import { GatewayPanel } from './gateway-panel';

export function SettingsScreen() {
  const { t } = useI18n();
  return (
    <div className="mx-auto max-w-5xl space-y-5 p-6" data-testid="settings-screen">
      <div>
        <h1 className="text-xl font-semibold tracking-tight">{t('cockpit.settings.title')}</h1>
        <p className="mt-1 text-sm text-muted-foreground">{t('cockpit.settings.subtitle')}</p>
      </div>
      <GatewayPanel />
      <DefaultPlanPanel />
      <DesktopAlertsPanel />
      <CommunitySection />
    </div>
  );
}
