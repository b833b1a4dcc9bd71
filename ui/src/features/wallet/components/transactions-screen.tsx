// The wallet's history: three figures over the whole list, filter tabs, a search, pages of
// seven rows and the way to top up.
import { useMemo, useState } from 'react';
import { ChevronLeft, ChevronRight, LogIn, RefreshCw, Search, Wallet } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { Input } from '@/components/ui/input';
import { localDateTime } from '@/i18n/format-date';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { formatSignedUsd, formatUsd } from '@/lib/money';
import { useAppStore } from '@/stores/app-store';
import { filterTransactions, pageOf, transactionFigures, TRANSACTION_TABS, TYPE_LABELS, type TransactionTab } from '../utils/transaction-view';

function Figure({ label, value, note, testId }: { label: string; value: string; note?: string; testId: string }) {
  return (
    <Card className="p-4">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p className="mt-1 text-2xl font-semibold tabular-nums" data-testid={testId}>
        ${value}
      </p>
      {note && <p className="mt-1 text-xs text-muted-foreground">{note}</p>}
    </Card>
  );
}

export function TransactionsScreen() {
  const { t, locale } = useI18n();
  const user = useAppStore((s) => s.user);
  const rows = useAppStore((s) => s.transactions);
  const loading = useAppStore((s) => s.isLoadingTransactions);
  const fetchTransactions = useAppStore((s) => s.fetchTransactions);
  const setActiveTab = useAppStore((s) => s.setActiveTab);
  const setActiveModal = useAppStore((s) => s.setActiveModal);
  const [tab, setTab] = useState<TransactionTab>('ALL');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);

  const figures = useMemo(() => transactionFigures(rows), [rows]);
  const filtered = useMemo(() => filterTransactions(rows, tab, search), [rows, tab, search]);
  const current = pageOf(filtered, page);

  if (!user.isLoggedIn) {
    return (
      <div className="mx-auto max-w-5xl p-6" data-testid="transactions-screen">
        <Card className="flex flex-col items-center gap-3 px-6 py-14 text-center" data-testid="transactions-signed-out">
          <h2 className="text-lg font-semibold">{t('cockpit.transactions.loginPromptTitle')}</h2>
          <p className="max-w-xl text-sm text-muted-foreground">{t('cockpit.transactions.loginPromptDesc')}</p>
          <Button onClick={() => setActiveModal('auth')}>
            <LogIn className="h-4 w-4" />
            {t('cockpit.transactions.loginPromptBtn')}
          </Button>
        </Card>
      </div>
    );
  }

  return (
    <div className="mx-auto max-w-6xl space-y-5 p-6 pb-24" data-testid="transactions-screen">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-xl font-semibold tracking-tight">{t('cockpit.transactions.title')}</h1>
        <div className="flex gap-2">
          <Button size="sm" variant="outline" title={t('cockpit.transactions.refreshTooltip')} aria-label={t('cockpit.transactions.refreshTooltip')} disabled={loading} data-testid="transactions-refresh" onClick={() => void fetchTransactions()}>
            <RefreshCw className={cn('h-3.5 w-3.5', loading && 'animate-spin')} />
          </Button>
          <Button size="sm" data-testid="transactions-recharge" onClick={() => setActiveTab('wallet-recharge')}>
            <Wallet className="h-3.5 w-3.5" />
            {t('cockpit.transactions.rechargeBtn')}
          </Button>
        </div>
      </div>
      <div className="grid gap-4 sm:grid-cols-3">
        <Figure label={t('cockpit.transactions.statWallet')} value={formatUsd(user.balance)} testId="figure-balance" />
        <Figure label={t('cockpit.transactions.statExpense')} value={formatUsd(figures.totalSpent)} testId="figure-spent" />
        <Figure
          label={t('cockpit.walletFigures.resetAndRedeem', { reset: t('cockpit.transactions.statReset') })}
          value={formatUsd(figures.resetSpent)}
          note={t('cockpit.walletFigures.resetAndRedeemNote', { reset: figures.resetCount, redeem: figures.redeemCount })}
          testId="figure-reset"
        />
      </div>
      <Card className="overflow-hidden">
        <div className="flex flex-wrap items-center justify-between gap-3 border-b p-3">
          <div className="flex flex-wrap gap-1" role="tablist">
            {TRANSACTION_TABS.map((item) => (
              <button
                key={item.id}
                type="button"
                role="tab"
                aria-selected={tab === item.id}
                data-testid={`transactions-tab-${item.id}`}
                onClick={() => {
                  setTab(item.id);
                  setPage(1);
                }}
                className={cn('rounded-md px-3 py-1.5 text-xs font-medium transition-colors', tab === item.id ? 'bg-primary text-primary-foreground' : 'text-muted-foreground hover:bg-muted')}
              >
                {t(item.label)}
              </button>
            ))}
          </div>
          <div className="relative w-64">
            <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-muted-foreground" />
            <Input
              value={search}
              onChange={(event) => {
                setSearch(event.target.value);
                setPage(1);
              }}
              placeholder={t('cockpit.transactions.searchPlaceholder')}
              className="h-9 pl-8"
              data-testid="transactions-search"
            />
          </div>
        </div>
        <table className="w-full text-sm">
          <thead className="bg-muted/50 text-left text-xs text-muted-foreground">
            <tr>
              {(['thOrderTime', 'thType', 'thSummary', 'thAmount', 'thBalance', 'thStatus'] as const).map((key) => (
                <th key={key} className={cn('px-4 py-2 font-medium', (key === 'thAmount' || key === 'thBalance') && 'text-right')}>
                  {t(`cockpit.transactions.${key}`)}
                </th>
              ))}
            </tr>
          </thead>
          <tbody className="divide-y" data-testid="transactions-rows">
            {current.rows.map((row) => (
              <tr key={row.id} data-testid="transaction-row" data-type={row.type}>
                <td className="px-4 py-2.5">
                  <p className="font-mono text-xs">{row.id}</p>
                  <p className="text-xs text-muted-foreground">{localDateTime(row.timestamp, locale, row.timeFormatted, 'seconds')}</p>
                </td>
                <td className="px-4 py-2.5 text-xs">{t(TYPE_LABELS[row.type])}</td>
                <td className="max-w-xs px-4 py-2.5">
                  <p className="truncate">{row.title}</p>
                  <p className="truncate text-xs text-muted-foreground">{row.details}</p>
                </td>
                <td className={cn('px-4 py-2.5 text-right font-medium tabular-nums', row.amount < 0 ? 'text-destructive' : row.amount > 0 ? 'text-success' : '')} data-testid="transaction-amount">
                  {formatSignedUsd(row.amount)}
                </td>
                <td className="px-4 py-2.5 text-right tabular-nums text-muted-foreground">${formatUsd(row.balanceAfter)}</td>
                <td className={cn('px-4 py-2.5 text-xs', row.status === 'FAILED' ? 'text-destructive' : 'text-success')}>
                  {row.status === 'FAILED' ? t('cockpit.transactions.statusRefunded') : t('cockpit.transactions.statusDone')}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        {current.rows.length === 0 && (
          <p className="p-10 text-center text-sm text-muted-foreground" data-testid="transactions-empty">
            {loading ? t('cockpit.transactions.syncing') : t('cockpit.transactions.empty')}
          </p>
        )}
        <div className="flex items-center justify-between border-t px-4 py-2.5 text-xs text-muted-foreground">
          <span data-testid="transactions-total">{t('cockpit.transactions.totalItems', { count: filtered.length })}</span>
          <span className="flex items-center gap-2">
            <Button size="icon" variant="ghost" aria-label="prev" disabled={current.page <= 1} data-testid="transactions-prev" onClick={() => setPage(current.page - 1)}>
              <ChevronLeft className="h-4 w-4" />
            </Button>
            <span className="tabular-nums" data-testid="transactions-page">
              {current.page} / {current.pageCount}
            </span>
            <Button size="icon" variant="ghost" aria-label="next" disabled={current.page >= current.pageCount} data-testid="transactions-next" onClick={() => setPage(current.page + 1)}>
              <ChevronRight className="h-4 w-4" />
            </Button>
          </span>
        </div>
      </Card>
    </div>
  );
}
