// The settings screen's community section: the operator's configured channels with copyable
// numbers and QR buttons that open the support dialog. Hidden when no channel qualifies.
import { QrCode, Users } from 'lucide-react';
import { CopyButton } from '@/components/copy-button';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { useI18n } from '@/i18n/use-i18n';
import { communityChannels } from '@/lib/support-channels';
import { useAppStore } from '@/stores/app-store';
import { PanelHeading } from './panel-parts';

export function CommunitySection() {
  const { t } = useI18n();
  const brandSettings = useAppStore((s) => s.brandSettings);
  const openSupport = useAppStore((s) => s.setIsContactModalOpen);
  const showToast = useAppStore((s) => s.showToast);
  const channels = communityChannels(brandSettings, t);
  if (channels.length === 0) return null;

  return (
    <Card className="p-5" data-testid="community-section">
      <div className="flex items-start justify-between gap-4">
        <PanelHeading icon={Users} title={t('cockpit.settings.communitySupportTitle')}>
          <p className="mt-0.5 text-xs text-muted-foreground">{t('cockpit.settings.communitySupportDesc')}</p>
        </PanelHeading>
        <Button variant="outline" size="sm" onClick={() => openSupport(true)}>
          <QrCode className="h-3.5 w-3.5" />
          {t('cockpit.settings.viewQrLarge')}
        </Button>
      </div>
      <div className="mt-4 grid gap-3 sm:grid-cols-2 xl:grid-cols-3">
        {channels.map((channel) => (
          <div key={channel.id} className="rounded-lg border bg-background/60 p-3" data-testid={`community-${channel.id}`}>
            <div className="flex items-center justify-between">
              <span className="text-sm font-medium">{channel.title}</span>
              {channel.qrcodeUrl && (
                <button
                  type="button"
                  title={t('cockpit.settings.viewQrTooltip')}
                  onClick={() => openSupport(true)}
                  className="rounded-md p-1 text-muted-foreground hover:bg-muted hover:text-foreground"
                >
                  <QrCode className="h-4 w-4" />
                </button>
              )}
            </div>
            {channel.number && (
              <div className="mt-1 flex items-center gap-1">
                <code className="truncate font-mono text-sm text-primary">{channel.number}</code>
                <CopyButton
                  text={channel.number}
                  title={t('cockpit.settings.copyNumber')}
                  onCopied={(value) => showToast(t('cockpit.settings.copiedToast'), value)}
                />
              </div>
            )}
            <p className="mt-1 text-xs text-muted-foreground">{channel.tip}</p>
          </div>
        ))}
      </div>
    </Card>
  );
}
