// The latest request log: plan filter, ten rows a page, the footer with page buttons, and the
// empty state.
import { useState } from 'react';
import { AlertTriangle, ChevronLeft, ChevronRight, Inbox, Package } from 'lucide-react';
import type { RequestLogRow } from '@/api/analytics-service';
import { Card } from '@/components/ui/card';
import type { TranslationKey } from '@/i18n/translate';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { cacheNote, withSeparators } from '../utils/figures';
import { logPage, matchesLogFilter, type LogFilter } from '../utils/request-log';

const FILTERS: { id: LogFilter; label: TranslationKey }[] = [
  { id: 'all', label: 'cockpit.analytics.filterAll' },
  { id: 'monthly', label: 'cockpit.analytics.filterMonthly' },
  { id: 'weekly', label: 'cockpit.analytics.filterWeekly' },
  { id: 'daily', label: 'cockpit.analytics.filterDaily' },
];

const pad = (value: number) => String(value).padStart(2, '0');

/** The full date and time of the tooltip follows the chosen language. */
function timeCell(row: RequestLogRow, locale: string): { shown: string; full?: string } {
  if (!row.hasTimestamp) return { shown: row.time };
  const date = new Date(row.timestamp);
  return { shown: `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`, full: date.toLocaleString(locale, { hourCycle: 'h23' }) };
}

function LogRowView({ row }: { row: RequestLogRow }) {
  const { t, locale } = useI18n();
  const time = timeCell(row, locale);
  const note = cacheNote(row.cachedTokens, row.cacheHitRate);
  return (
    <tr className="border-t text-sm" data-testid="log-row">
      <td className="whitespace-nowrap px-3 py-2 font-mono text-xs" title={time.full}>
        {time.shown}
      </td>
      <td className="px-3 py-2">
        <span className="flex items-center gap-1.5">
          <Package className="h-3.5 w-3.5 shrink-0 text-primary" aria-hidden />
          <span data-testid="log-plan">{row.planName}</span>
        </span>
      </td>
      <td className="px-3 py-2 font-mono text-xs">{row.model}</td>
      <td className="px-3 py-2">
        <div className="font-medium">{withSeparators(row.totalTokens)} Tokens</div>
        <div className="text-xs text-muted-foreground">
          {t('cockpit.analytics.inTokens', { count: withSeparators(row.inputTokens) })}
          {' / '}
          {t('cockpit.analytics.outTokens', { count: withSeparators(row.outputTokens) })}
          {note ? (
            <span className="ml-1 text-success" title={t('cockpit.usageFigures.cacheHitTooltip', { count: withSeparators(row.cachedTokens) })}>
              {note}
            </span>
          ) : null}
        </div>
      </td>
      <td className="whitespace-nowrap px-3 py-2 text-xs font-semibold">
        {row.statusCode === 200 ? (
          <span className="text-success">200 OK</span>
        ) : (
          <span className="flex items-center gap-1 text-destructive">
            <AlertTriangle className="h-3.5 w-3.5" aria-hidden />
            {row.statusCode}
          </span>
        )}
      </td>
    </tr>
  );
}

export function RequestLog({ rows }: { rows: RequestLogRow[] }) {
  const { t } = useI18n();
  const [filter, setFilter] = useState<LogFilter>('all');
  const [page, setPage] = useState(1);
  const filtered = rows.filter((row) => matchesLogFilter(row, filter));
  const shown = logPage(filtered, page);

  const choose = (next: LogFilter) => {
    setFilter(next);
    setPage(1);
  };
  const pageButton = 'inline-flex h-8 min-w-8 items-center justify-center rounded-md border px-2 text-xs disabled:opacity-40';

  return (
    <Card className="overflow-hidden" data-testid="request-log">
      <div className="flex flex-wrap items-start justify-between gap-3 p-4">
        <div>
          <h2 className="text-sm font-semibold">
            {t('cockpit.analytics.logsTitle')}{' '}
            <span className="ml-1 text-xs font-normal text-muted-foreground" data-testid="log-count">
              {t('cockpit.analytics.last24hRecords', { count: filtered.length })}
            </span>
          </h2>
          <p className="mt-1 text-xs text-muted-foreground">{t('cockpit.analytics.logsDesc')}</p>
        </div>
        <div className="flex gap-1 rounded-lg bg-muted p-1">
          {FILTERS.map(({ id, label }) => (
            <button
              key={id}
              type="button"
              aria-pressed={filter === id}
              onClick={() => choose(id)}
              data-testid={`log-filter-${id}`}
              className={cn('rounded-md px-3 py-1 text-xs font-medium', filter === id ? 'bg-card shadow-sm' : 'text-muted-foreground')}
            >
              {t(label)}
            </button>
          ))}
        </div>
      </div>
      {shown.rows.length === 0 ? (
        <div className="flex flex-col items-center gap-1 border-t px-4 py-10 text-center" data-testid="log-empty">
          <Inbox className="h-8 w-8 text-muted-foreground" aria-hidden />
          <p className="text-sm font-medium">{t('cockpit.analytics.emptyLogsTitle')}</p>
          <p className="text-xs text-muted-foreground">{t('cockpit.analytics.emptyLogsDesc')}</p>
        </div>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-left">
            <thead className="bg-muted/50 text-xs text-muted-foreground">
              <tr>
                {(['thTime', 'thPlan', 'thModel', 'thTokens', 'thStatus'] as const).map((key) => (
                  <th key={key} className="px-3 py-2 font-medium">
                    {t(`cockpit.analytics.${key}`)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.rows.map((row) => (
                <LogRowView key={row.id} row={row} />
              ))}
            </tbody>
          </table>
        </div>
      )}
      <div className="flex flex-wrap items-center justify-between gap-2 border-t px-4 py-3 text-xs text-muted-foreground">
        <span data-testid="log-footer">
          {t('cockpit.analytics.pageDisplay', { start: shown.start, end: shown.end, total: shown.total })}
        </span>
        <div className="flex items-center gap-1">
          <button
            type="button"
            className={pageButton}
            title={t('cockpit.analytics.prevPage')}
            disabled={shown.page <= 1}
            onClick={() => setPage(shown.page - 1)}
            data-testid="log-prev"
          >
            <ChevronLeft className="h-3.5 w-3.5" aria-hidden />
          </button>
          {Array.from({ length: shown.pageCount }, (_, index) => index + 1).map((number) => (
            <button
              key={number}
              type="button"
              aria-current={number === shown.page ? 'page' : undefined}
              className={cn(pageButton, number === shown.page && 'border-primary bg-primary text-primary-foreground')}
              onClick={() => setPage(number)}
              data-testid={`log-page-${number}`}
            >
              {number}
            </button>
          ))}
          <button
            type="button"
            className={pageButton}
            title={t('cockpit.analytics.nextPage')}
            disabled={shown.page >= shown.pageCount}
            onClick={() => setPage(shown.page + 1)}
            data-testid="log-next"
          >
            <ChevronRight className="h-3.5 w-3.5" aria-hidden />
          </button>
        </div>
      </div>
    </Card>
  );
}
