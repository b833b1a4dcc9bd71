// The plans screen as a user works it, against the relay stand-in: the demo account's plans and
// figures, chips and the default plan, keys, the measured connectivity test, and redeeming and
// renewing with codes on a fresh account.
import type { Page } from '@playwright/test';
import { expect, serviceOrigin, signIn, test } from './support/fixtures';

/** Collects the page's alerts and accepts them. */
function recordAlerts(page: Page): string[] {
  const seen: string[] = [];
  page.on('dialog', (dialog) => {
    seen.push(dialog.message());
    void dialog.accept();
  });
  return seen;
}

/** The service's own view of the signed-in account's subscriptions. */
async function serviceSubscriptions(page: Page): Promise<{ subscription_id: string; plan_name: string; api_key: string; expires_at: string }[]> {
  const token = await page.evaluate(() => localStorage.getItem('velorium_client_token'));
  const response = await fetch(`${serviceOrigin()}/api/v1/user/subscriptions`, { headers: { Authorization: `Bearer ${token}` } });
  return (await response.json()).data;
}

async function registerFresh(page: Page) {
  const email = `cockpit.${Date.now()}.${Math.floor(Math.random() * 1e6)}@example.com`;
  await page.getByTestId('open-auth').click();
  const dialog = page.getByTestId('auth-dialog');
  await dialog.getByTestId('auth-tab-register').click();
  await dialog.locator('input[name=email]').fill(email);
  await dialog.locator('input[name=password]').fill('cockpit-pass');
  await dialog.getByTestId('auth-submit').click();
  await expect(page.getByTestId('account-email')).toHaveText(email);
  return email;
}

test('signed out, the plans tab asks to sign in; signed in, it shows the demo plans with their figures', async ({ app }) => {
  await expect(app.getByTestId('plans-signed-out')).toContainText('请先登录 Zarvo AI 客户端');
  await signIn(app);
  const card = app.getByTestId('plan-card');
  await expect(card.getByTestId('plan-name')).toHaveText('双模月度尊享订阅');
  await expect(card.getByTestId('plan-badge')).toHaveText('PLUS');
  await expect(card.getByTestId('plan-expiry')).toHaveText(/^到期: \d{4}\/\d{2}\/\d{2} \d{2}:\d{2} \(\d+天\)$/);
  for (const row of ['5h', 'week', 'month']) await expect(card.getByTestId(`quota-${row}-percent`)).toHaveText(/^\d{1,3}%$/);
  await expect(app.getByTestId('plan-chips').getByRole('button')).toHaveCount(5);

  // The figures are the service's: the 5-hour share shown is its remaining_percent, rounded.
  const token = await app.evaluate(() => localStorage.getItem('velorium_client_token'));
  const records = await (await fetch(`${serviceOrigin()}/api/v1/user/subscriptions`, { headers: { Authorization: `Bearer ${token}` } })).json();
  const month = records.data.find((record: { plan_name: string }) => record.plan_name === '双模月度尊享订阅');
  const shown = Number((await card.getByTestId('quota-5h-percent').textContent())!.replace('%', ''));
  expect(Math.abs(shown - Math.round(month.remaining_percent))).toBeLessThanOrEqual(1);

  const image = app.getByTestId('plan-chips').getByRole('button', { name: /GPT 生图专属月卡/ });
  await image.click();
  await expect(card.getByTestId('plan-badge')).toHaveText('IMAGE');
  await expect(card.getByTestId('image-credits')).toContainText('点可用');
  await expect(card.getByTestId('plan-image')).toBeVisible();

  await app.getByTestId('plan-chips').getByRole('button', { name: /DeepSeek/ }).click();
  await expect(card.getByTestId('plan-expiry')).toContainText('(已过期)');
  await expect(card.getByTestId('plan-dismiss')).toBeVisible();
  await expect(card.getByTestId('quota-5h-reset')).toHaveCount(0);
});

test('the default plan\'s 5-hour countdown moves each second between the store\'s minute moves', async ({ app }) => {
  await signIn(app);
  const line = app.getByTestId('plan-card').getByTestId('quota-5h-line');
  const secondsLeft = async () => {
    const match = /(?:(\d+)h )?(\d+)m (\d+)s/.exec((await line.textContent()) ?? '');
    expect(match, 'a countdown to the second').not.toBeNull();
    return Number(match![1] ?? 0) * 3600 + Number(match![2]) * 60 + Number(match![3]);
  };
  const first = await secondsLeft();
  await expect.poll(secondsLeft, { timeout: 5_000 }).toBeLessThanOrEqual(first - 3);
});

test('a chip makes its plan the default, which survives a reload', async ({ app }) => {
  await signIn(app);
  const chips = app.getByTestId('plan-chips');
  await chips.getByRole('button', { name: /全能周度冲刺卡/ }).click();
  const card = app.getByTestId('plan-card');
  await expect(card.getByTestId('plan-name')).toHaveText('全能周度冲刺卡');
  await expect(card.getByTestId('plan-default-badge')).toBeVisible();
  await expect(card.getByTestId('quota-month')).toHaveCount(0);
  await expect(card.getByTestId('quota-week-reset')).toHaveCount(0);

  await app.reload();
  await expect(app.getByTestId('plan-card')).toBeVisible();
  const weekId = await app.evaluate(() => localStorage.getItem('velorium_default_plan_id'));
  await expect(app.getByTestId(`plan-chip-${weekId}`)).toContainText('全能周度冲刺卡');
  await expect(app.getByTestId(`plan-chip-${weekId}`).locator('svg')).toHaveCount(1);
  // The first plan is shown again, and it is no longer the default.
  await expect(app.getByTestId('plan-make-default')).toBeVisible();
});

test('copies and resets a key: the service, the card and the dialog all hold the new key', async ({ app, context }) => {
  test.slow();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await signIn(app);
  const card = app.getByTestId('plan-card');
  const before = (await serviceSubscriptions(app)).find((record) => record.plan_name === '双模月度尊享订阅')!;
  await card.getByTestId('key-row-copy').click();
  await expect(card.getByTestId('key-row-copy')).toHaveText('已复制');
  expect(await app.evaluate(() => navigator.clipboard.readText())).toBe(before.api_key);
  await expect(card.getByTestId('key-row-masked')).toHaveText(`${before.api_key.slice(0, 14)}${'•'.repeat(24)}`);

  await card.getByTestId('key-row-view').click();
  const dialog = app.getByTestId('api-key-dialog');
  await expect(dialog).toContainText(`${serviceOrigin()}/v1/chat/completions`);
  await dialog.getByTestId('api-key-reveal').click();
  await expect(dialog.getByTestId('api-key-value')).toHaveValue(before.api_key);
  await dialog.getByTestId('api-key-reset').click();
  await expect(dialog.getByTestId('api-key-value')).not.toHaveValue(before.api_key);
  const after = (await serviceSubscriptions(app)).find((record) => record.subscription_id === before.subscription_id)!;
  expect(after.api_key).not.toBe(before.api_key);
  await expect(dialog.getByTestId('api-key-value')).toHaveValue(after.api_key);
  await dialog.getByTestId('api-key-done').click();
  await expect(card.getByTestId('key-row-masked')).toHaveText(`${after.api_key.slice(0, 14)}${'•'.repeat(24)}`);
});

test('tests the connectivity of all models with measured times, and shows a revoked key as unavailable', async ({ app }) => {
  await signIn(app);
  const card = app.getByTestId('plan-card');
  await card.getByTestId('models-toggle').click();
  const probes: string[] = [];
  app.on('request', (request) => {
    if (request.url().endsWith('/v1/models')) probes.push(request.headers().authorization ?? '');
  });
  await card.getByTestId('models-test-all').click();
  const statuses = card.locator('[data-testid$="-status"]');
  const count = await statuses.count();
  expect(count).toBeGreaterThan(1);
  for (let i = 0; i < count; i += 1) await expect(statuses.nth(i)).toHaveText(/^\d+ms 极速$/);
  expect(probes).toHaveLength(count);
  const key = (await serviceSubscriptions(app)).find((record) => record.plan_name === '双模月度尊享订阅')!.api_key;
  expect(new Set(probes)).toEqual(new Set([`Bearer ${key}`]));

  // The key is reset behind the page's back: the old key no longer reaches the gateway.
  const token = await app.evaluate(() => localStorage.getItem('velorium_client_token'));
  const month = (await serviceSubscriptions(app)).find((record) => record.plan_name === '双模月度尊享订阅')!;
  await fetch(`${serviceOrigin()}/api/v1/user/subscriptions/reset-key`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ subscription_id: month.subscription_id }),
  });
  const first = card.locator('[data-testid^="model-"][data-status]').first();
  await first.getByRole('button', { name: '测试连通性' }).click();
  await expect(first.locator('[data-testid$="-status"]')).toHaveText('不可用');
  await expect(first.locator('[title*="401"]')).toHaveCount(1);
});

test('on a fresh account: redeem a plan code, renew the plan, and see both in the history', async ({ app }) => {
  test.slow();
  const alerts = recordAlerts(app);
  await registerFresh(app);
  await expect(app.getByTestId('plans-empty')).toContainText('您当前暂无可用订阅套餐');
  await app.getByTestId('plans-redeem').click();
  const redeem = app.getByTestId('redeem-dialog');
  await redeem.getByTestId('redeem-input').fill('ZZZZZZZZZZZZZZZZ');
  await redeem.getByTestId('redeem-submit').click();
  await expect.poll(() => alerts).toEqual(['卡密无效或已被使用，请核对后再试。', '兑换码无效或已被使用，请核对后再试。']);

  await redeem.getByTestId('redeem-input').fill(' zvmonthdemo00001 ');
  await redeem.getByTestId('redeem-submit').click();
  await expect(redeem.getByTestId('redeem-success')).toBeVisible();
  await expect(redeem).toBeHidden();
  const card = app.getByTestId('plan-card');
  await expect(card.getByTestId('plan-name')).toHaveText('双模月度尊享订阅');
  const expiryBefore = await card.getByTestId('plan-expiry').textContent();

  await card.getByTestId('plan-renew').click();
  const renew = app.getByTestId('renew-dialog');
  await renew.getByTestId('renew-input').fill('ZVRENEWDAY000001');
  await renew.getByTestId('renew-submit').click();
  await expect(renew.getByTestId('renew-error')).toHaveText('该续费码仅适用于天卡套餐');
  await renew.getByTestId('renew-input').fill('ZVRENEWDEMO00001');
  await renew.getByTestId('renew-submit').click();
  await expect(renew.getByTestId('renew-result')).toContainText('续费成功！已顺延 30 天');
  await expect(renew.getByTestId('renew-input')).toHaveValue('');
  await app.keyboard.press('Escape');
  await expect(card.getByTestId('plan-expiry')).not.toHaveText(expiryBefore!);
  const days = (text: string | null) => Number(/\((\d+)天\)/.exec(text ?? '')?.[1]);
  expect(days(await card.getByTestId('plan-expiry').textContent())).toBe(days(expiryBefore) + 30);

  await app.getByTestId('tab-transactions').click();
  await expect(app.getByTestId('transaction-row')).toHaveCount(2);
  await app.getByTestId('transactions-tab-PURCHASE').click();
  await expect(app.getByTestId('transaction-row')).toHaveCount(1);
  await expect(app.getByTestId('transaction-row')).toHaveAttribute('data-type', 'PLAN_RENEW');
});
