// The notification popup: the current item of the queue, its position when several wait, and
// the confirm button that marks it read and moves on.
import { Megaphone, X } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { useI18n } from '@/i18n/use-i18n';
import { activePopupItem, useAppStore } from '@/stores/app-store';
import { formatCreatedAt, typeLabelKey } from '../utils/notification-labels';

export function NotificationPopup() {
  const { t, locale } = useI18n();
  const isOpen = useAppStore((s) => s.isPopupOpen);
  const item = useAppStore(activePopupItem);
  const queueLength = useAppStore((s) => s.popupQueue.length);
  const index = useAppStore((s) => s.currentPopupIndex);
  const confirm = useAppStore((s) => s.confirmCurrentPopup);
  const close = useAppStore((s) => s.closePopup);
  if (!isOpen || !item) return null;

  const labelKey = typeLabelKey(item.type);
  const hasNext = index + 1 < queueLength;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-slate-950/40 p-6 backdrop-blur-[2px]">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="notification-popup-title"
        data-testid="notification-popup"
        data-id={item.id}
        className="relative w-full max-w-md rounded-xl border bg-card p-6 shadow-2xl"
      >
        <button
          type="button"
          onClick={close}
          title={t('cockpit.notifications.dismiss')}
          aria-label={t('cockpit.notifications.dismiss')}
          data-testid="notification-popup-close"
          className="absolute right-3 top-3 rounded-md p-1.5 text-muted-foreground hover:bg-muted hover:text-foreground"
        >
          <X className="h-4 w-4" />
        </button>
        <div className="flex items-center gap-2 text-xs text-muted-foreground">
          <Megaphone className="h-4 w-4 text-primary" />
          {labelKey && <span className="font-medium text-primary">{t(labelKey)}</span>}
          {queueLength > 1 && (
            <span data-testid="notification-popup-position">
              {index + 1} / {queueLength}
            </span>
          )}
        </div>
        <div className="mt-1 text-xs text-muted-foreground">
          {item.publisher_name || t('cockpit.notifications.officialPublisher')} · {formatCreatedAt(item.created_at, false, locale)}
        </div>
        <h2 id="notification-popup-title" className="mt-3 text-lg font-semibold">
          {item.title}
        </h2>
        <p className="mt-2 whitespace-pre-line text-sm text-muted-foreground">{item.content}</p>
        <div className="mt-5 flex items-center justify-between">
          <span className="text-xs text-muted-foreground">{t('cockpit.notifications.officialNotice')}</span>
          <Button onClick={confirm} data-testid="notification-popup-confirm">
            {hasNext ? t('cockpit.notifications.nextNotice') : t('cockpit.notifications.confirmNotice')}
          </Button>
        </div>
      </div>
    </div>
  );
}
