// The notifications screen: the header with the unread count and "mark all", the three
// filters, and the list; clicking an item opens it in the popup.
import { ArrowLeft, Bell, CheckCheck } from 'lucide-react';
import { useState } from 'react';
import { Button } from '@/components/ui/button';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';
import { formatCreatedAt, typeLabelKey } from '../utils/notification-labels';

type Filter = 'all' | 'unread' | 'read';

export function NotificationsScreen() {
  const { t, locale } = useI18n();
  const notifications = useAppStore((s) => s.notifications);
  const unreadCount = useAppStore((s) => s.unreadCount);
  const markAsRead = useAppStore((s) => s.markAsRead);
  const markAllAsRead = useAppStore((s) => s.markAllAsRead);
  const openPopup = useAppStore((s) => s.openPopup);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const [filter, setFilter] = useState<Filter>('all');

  const unread = notifications.filter((item) => !item.is_read);
  const read = notifications.filter((item) => item.is_read);
  const shown = filter === 'unread' ? unread : filter === 'read' ? read : notifications;
  const filters: { id: Filter; label: string }[] = [
    { id: 'all', label: t('cockpit.notifications.filterAll', { count: notifications.length }) },
    { id: 'unread', label: t('cockpit.notifications.filterUnread', { count: unread.length }) },
    { id: 'read', label: t('cockpit.notifications.filterRead', { count: read.length }) },
  ];

  return (
    <section className="mx-auto max-w-4xl space-y-5 p-6" data-testid="notifications-screen">
      <header className="flex items-start gap-3">
        <Button
          variant="ghost"
          size="icon"
          title={t('cockpit.notifications.backToCockpit')}
          aria-label={t('cockpit.notifications.backToCockpit')}
          onClick={() => setActiveTab('plans')}
        >
          <ArrowLeft className="h-4 w-4" />
        </Button>
        <div className="flex-1">
          <h1 className="flex items-center gap-2 text-xl font-semibold">
            {t('cockpit.notifications.title')}
            {unreadCount > 0 && (
              <span className="rounded-full bg-destructive px-2 py-0.5 text-xs text-white" data-testid="notifications-unread">
                {t('cockpit.notifications.unreadCount', { count: unreadCount })}
              </span>
            )}
          </h1>
          <p className="mt-1 text-sm text-muted-foreground">{t('cockpit.notifications.subtitle')}</p>
        </div>
        {unread.length > 0 && (
          <Button variant="outline" onClick={() => void markAllAsRead()} data-testid="notifications-mark-all">
            <CheckCheck className="h-4 w-4" />
            {t('cockpit.notifications.markAllRead')}
          </Button>
        )}
      </header>

      <div className="flex gap-2" role="tablist">
        {filters.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={filter === id}
            data-testid={`notifications-filter-${id}`}
            onClick={() => setFilter(id)}
            className={cn(
              'rounded-full px-3 py-1 text-xs font-medium',
              filter === id ? 'bg-primary text-primary-foreground' : 'bg-muted text-muted-foreground hover:text-foreground',
            )}
          >
            {label}
          </button>
        ))}
      </div>

      {shown.length === 0 ? (
        <div
          className="flex flex-col items-center gap-2 rounded-xl border border-dashed p-10 text-sm text-muted-foreground"
          data-testid="notifications-empty"
        >
          <Bell className="h-6 w-6" />
          {filter === 'unread' ? t('cockpit.notifications.emptyUnread') : t('cockpit.notifications.emptyAll')}
        </div>
      ) : (
        <ul className="space-y-3">
          {shown.map((item) => {
            const labelKey = typeLabelKey(item.type);
            return (
              <li key={item.id}>
                <div
                  role="button"
                  tabIndex={0}
                  data-testid="notification-item"
                  data-id={item.id}
                  data-read={item.is_read}
                  onClick={() => openPopup(item)}
                  onKeyDown={(event) => {
                    if (event.key === 'Enter') openPopup(item);
                  }}
                  className={cn(
                    'cursor-pointer rounded-xl border bg-card p-4 transition-colors hover:border-primary/50',
                    !item.is_read && 'border-primary/30',
                  )}
                >
                  <div className="flex items-center gap-2 text-xs text-muted-foreground">
                    {!item.is_read && <span className="h-2 w-2 rounded-full bg-destructive" data-testid="notification-unread-dot" />}
                    {labelKey && <span className="rounded bg-primary/10 px-1.5 py-0.5 font-medium text-primary">{t(labelKey)}</span>}
                    {item.popup && (
                      <span className="rounded bg-destructive/10 px-1.5 py-0.5 text-destructive">
                        {t('cockpit.notifications.popupBadge')}
                      </span>
                    )}
                    <span className="ml-auto">{formatCreatedAt(item.created_at, true, locale)}</span>
                  </div>
                  <h2 className="mt-2 font-medium">{item.title}</h2>
                  <p className="mt-1 whitespace-pre-line text-sm text-muted-foreground">{item.content}</p>
                  {!item.is_read && (
                    <div className="mt-2 flex justify-end">
                      <Button
                        size="sm"
                        variant="ghost"
                        data-testid="notification-mark-read"
                        onClick={(event) => {
                          event.stopPropagation();
                          void markAsRead(item.id);
                        }}
                      >
                        {t('cockpit.notifications.markAsRead')}
                      </Button>
                    </div>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
