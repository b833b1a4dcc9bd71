// The wallet as a user works it, against the relay stand-in: refilling a 5-hour window from the
// balance, browsing the history with tabs, search and pages, and topping up with a code.
import type { Page } from '@playwright/test';
import { expect, signIn, test } from './support/fixtures';

function recordAlerts(page: Page): string[] {
  const seen: string[] = [];
  page.on('dialog', (dialog) => {
    seen.push(dialog.message());
    void dialog.accept();
  });
  return seen;
}

const dollars = (text: string | null) => Number((text ?? '').replace(/[^\d.-]/g, ''));

test('refills a 5-hour window: the balance drops by the cost and the window is full again', async ({ app }) => {
  await signIn(app);
  const card = app.getByTestId('plan-card');
  await expect(card.getByTestId('plan-name')).toHaveText('双模月度尊享订阅');
  const reset = card.getByTestId('quota-5h-reset');
  test.skip((await reset.count()) === 0, 'the demo traffic left the 5-hour window full');
  await reset.click();
  const dialog = app.getByTestId('quota-reset-dialog');
  const cost = Math.abs(dollars(await dialog.getByTestId('reset-cost').textContent()));
  const balance = dollars(await dialog.getByTestId('reset-balance').textContent());
  expect(dollars(await dialog.getByTestId('reset-after').textContent())).toBeCloseTo(balance - cost, 2);
  await expect(dialog.getByTestId('reset-confirm')).toHaveText(`确认按比例扣除 $${cost.toFixed(2)} 并补满`);
  await dialog.getByTestId('reset-confirm').click();
  await expect(dialog.getByTestId('reset-result')).toHaveText('5小时滑动配额已满血重置');
  await expect(dialog).toBeHidden();
  await expect(app.getByTestId('wallet-chip')).toContainText(`$${(balance - cost).toFixed(2)}`);
  await expect(card.getByTestId('quota-5h-percent')).toHaveText('100%');
  await expect(card.getByTestId('quota-5h-reset')).toHaveCount(0);

  await app.getByTestId('tab-transactions').click();
  await app.getByTestId('transactions-tab-QUOTA_RESET').click();
  const newest = app.getByTestId('transaction-row').first();
  await expect(newest.getByTestId('transaction-amount')).toHaveText(`-$${cost.toFixed(2)}`);
  await expect(newest).toContainText(`$${(balance - cost).toFixed(2)}`);
});

test('browses the history with tabs, search and pages', async ({ app }) => {
  await signIn(app);
  await app.getByTestId('tab-transactions').click();
  const rows = app.getByTestId('transaction-row');
  await expect(rows).toHaveCount(7);
  const total = Number(/共 (\d+) 条明细/.exec((await app.getByTestId('transactions-total').textContent())!)![1]);
  expect(total).toBeGreaterThanOrEqual(9);
  await expect(app.getByTestId('transactions-page')).toHaveText(`1 / ${Math.ceil(total / 7)}`);
  await app.getByTestId('transactions-next').click();
  await expect(app.getByTestId('transactions-page')).toHaveText(`2 / ${Math.ceil(total / 7)}`);
  await expect(rows).toHaveCount(Math.min(7, total - 7));

  await app.getByTestId('transactions-tab-WALLET_RECHARGE').click();
  await expect(app.getByTestId('transactions-page')).toHaveText('1 / 1');
  for (const type of await rows.evaluateAll((list) => list.map((row) => row.getAttribute('data-type')))) expect(type).toBe('WALLET_RECHARGE');

  await app.getByTestId('transactions-tab-ALL').click();
  await app.getByTestId('transactions-search').fill('zvusd50gift');
  await expect(rows).toHaveCount(1);
  await expect(rows.first()).toContainText('[美金卡密] Code: ZVUSD50GIFT00017 (淘宝授权店)');
  await expect(rows.first().getByTestId('transaction-amount')).toHaveText('+$50.00');
  await app.getByTestId('transactions-search').fill('nothing like this');
  await expect(app.getByTestId('transactions-empty')).toHaveText('暂无符合条件的流水记录');
  await expect(app.getByTestId('transactions-total')).toHaveText('共 0 条明细');
  await expect(app.getByTestId('transactions-page')).toHaveText('1 / 1');
});

test('tops the wallet up with a code and shows what really arrived', async ({ app }) => {
  const alerts = recordAlerts(app);
  await signIn(app);
  const before = dollars(await app.getByTestId('wallet-chip').textContent());
  await app.getByTestId('wallet-chip').click();
  const screen = app.getByTestId('recharge-screen');
  await expect(screen.getByTestId('preset-50')).toHaveAttribute('aria-pressed', 'true');
  await screen.getByTestId('recharge-custom').fill('1a5.5x');
  await expect(screen.getByTestId('recharge-custom')).toHaveValue('15.5');
  await expect(screen.getByTestId('recharge-principal')).toHaveText('$15.50');
  await screen.getByTestId('recharge-code').fill('zvusd10demo00002');
  await expect(screen.getByTestId('recharge-code')).toHaveValue('ZVUSD10DEMO00002');
  await screen.getByTestId('recharge-submit').click();
  await expect(screen.getByTestId('recharge-success')).toBeVisible();
  await expect(screen.getByTestId('recharge-credited')).toHaveText('$10.00');
  await expect(screen.getByTestId('recharge-balance-now')).toHaveText(`$${(before + 10).toFixed(2)}`);
  await expect(app.getByTestId('wallet-chip')).toContainText(`$${(before + 10).toFixed(2)}`);
  expect(alerts).toEqual([`🎉 成功兑换 $10.00 美金额度！当前余额: $${(before + 10).toFixed(2)}。`]);
});
