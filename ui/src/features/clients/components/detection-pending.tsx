// What a client row shows before detection has answered: a "detecting" badge while one is awaited, or,
// when the last one failed or found nothing, the failure with a retry.
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore } from '@/stores/app-store';

export function DetectionPending() {
  const { t } = useI18n();
  const failed = useAppStore((s) => s.clientDetectionFailed && !s.isDetectingClients);
  const retry = useAppStore((s) => s.refreshClientsDetection);
  if (!failed) return <Badge>{t('cockpit.launchFlow.detecting')}</Badge>;
  return (
    <>
      <Badge tone="warning">{t('cockpit.clientModal.detectFailed')}</Badge>
      <Button variant="link" size="sm" className="h-auto" onClick={() => void retry()} data-testid="detection-retry">
        {t('common.retry')}
      </Button>
    </>
  );
}
