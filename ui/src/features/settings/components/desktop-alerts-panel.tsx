// The tray and desktop notifications panel: the switch for the quota notifications.
import { BellRing } from 'lucide-react';
import { Card } from '@/components/ui/card';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore } from '@/stores/app-store';
import { PanelHeading, SwitchRow } from './panel-parts';

export function DesktopAlertsPanel() {
  const { t } = useI18n();
  const enabled = useAppStore((s) => s.quotaAlertsEnabled);
  const setEnabled = useAppStore((s) => s.setQuotaAlertsEnabled);
  return (
    <Card className="p-5" data-testid="desktop-alerts-panel">
      <PanelHeading icon={BellRing} title={t('desktopQuota.panelTitle')}>
        <p className="text-xs text-muted-foreground">{t('desktopQuota.panelDesc')}</p>
      </PanelHeading>
      <div className="mt-2">
        <SwitchRow title={t('desktopQuota.settingTitle')} desc={t('desktopQuota.settingDesc')} checked={enabled} onChange={setEnabled} />
      </div>
    </Card>
  );
}
