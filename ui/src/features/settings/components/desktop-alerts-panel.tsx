// The tray and desktop notifications panel: the switch for the quota notifications.
import { BellRing } from 'lucide-react';
import { Card } from '@/components/ui/card';
import { Switch } from '@/components/ui/switch';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore } from '@/stores/app-store';

export function DesktopAlertsPanel() {
  const { t } = useI18n();
  const enabled = useAppStore((s) => s.quotaAlertsEnabled);
  const setEnabled = useAppStore((s) => s.setQuotaAlertsEnabled);
  return (
    <Card className="p-5" data-testid="desktop-alerts-panel">
      <div className="flex items-center gap-3">
        <span className="flex h-9 w-9 items-center justify-center rounded-lg bg-accent text-accent-foreground">
          <BellRing className="h-5 w-5" />
        </span>
        <div>
          <h3 className="text-sm font-semibold">{t('desktopQuota.panelTitle')}</h3>
          <p className="text-xs text-muted-foreground">{t('desktopQuota.panelDesc')}</p>
        </div>
      </div>
      <div className="mt-2 flex items-center justify-between gap-6 py-3">
        <div>
          <div className="text-sm font-medium">{t('desktopQuota.settingTitle')}</div>
          <div className="mt-0.5 text-xs text-muted-foreground">{t('desktopQuota.settingDesc')}</div>
        </div>
        <Switch checked={enabled} onChange={setEnabled} label={t('desktopQuota.settingTitle')} />
      </div>
    </Card>
  );
}
