// The plan store against the relay stand-in, as a user goes through it: the category tabs in
// Chinese and English, buying a day plan and the weekly plan with the wallet (the plan paid for
// is the plan granted), topping up with a code at checkout, and a grant the service refuses,
// which must leave balance and plans alone.
import type { Page } from '@playwright/test';
import { expect, serviceOrigin, signIn, test } from './support/fixtures';

const balanceOf = async (page: Page) => Number((await page.getByTestId('wallet-chip').innerText()).replace(/[^\d.]/g, ''));

/** The account's subscriptions straight from the service, with the page's own token. */
async function servicePlans(page: Page): Promise<string[]> {
  const token = await page.evaluate(() => localStorage.getItem('velorium_client_token'));
  const reply = await page.request.get(`${serviceOrigin()}/api/v1/user/subscriptions`, { headers: { Authorization: `Bearer ${token}` } });
  return ((await reply.json()).data as { plan_id: string }[]).map((record) => record.plan_id);
}

async function registerFreshAccount(page: Page) {
  const email = `store.${Date.now()}@example.com`;
  await page.getByTestId('open-auth').click();
  const dialog = page.getByTestId('auth-dialog');
  await dialog.getByTestId('auth-tab-register').click();
  await dialog.locator('input[name=email]').fill(email);
  await dialog.locator('input[name=password]').fill('store-e2e-pass');
  await dialog.getByTestId('auth-submit').click();
  await expect(page.getByTestId('account-email')).toHaveText(email);
}

/** Accepts every alert and keeps its text. */
function collectAlerts(page: Page): string[] {
  const alerts: string[] = [];
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  return alerts;
}

test('browses the store tabs in Chinese and in English', async ({ app }) => {
  await app.getByTestId('tab-shop').click();
  const tabs = app.getByRole('tab');
  await expect(tabs).toHaveText(['全部方案 (7)', '月卡主力', '周卡攻坚', '天卡尝鲜', '企业通道', '流量加油包']);
  const grid = app.getByTestId('store-plan-grid');
  await expect(grid.getByTestId('store-plan-name')).toHaveCount(7);

  const expected: [string, string[]][] = [
    ['month', ['双模月度尊享订阅', 'DeepSeek R1 / V3 满血推理月度包', 'GPT 生图专属月卡']],
    ['week', ['全能周度冲刺卡']],
    ['day', ['极速畅享日卡']],
    ['enterprise', ['Zarvo 企业尊享通道']],
    ['addon', ['Token 应急加油包']],
  ];
  for (const [tab, names] of expected) {
    await app.getByTestId(`store-tab-${tab}`).click();
    await expect(grid.getByTestId('store-plan-name')).toHaveText(names);
  }
  await expect(app.getByTestId('store-plan-plan_boost_addon')).toContainText('/ pack');

  await app.evaluate(() => localStorage.setItem('velorium_locale', 'en-US'));
  await app.reload();
  await app.getByTestId('tab-shop').click();
  await expect(app.getByRole('tab').first()).toHaveText('All plans (7)');
  await app.getByTestId('store-tab-enterprise').click();
  await expect(grid.getByTestId('store-plan-name')).toHaveText(['Zarvo Enterprise Lane']);
  await app.getByTestId('store-tab-day').click();
  await expect(grid).toContainText('Daily Express Pass');
  await expect(grid).toContainText('One day of Claude 5 Sonnet for quick jobs, ready at once.');
});

test('buys a day plan with the wallet balance', async ({ app }) => {
  // Sign-in, purchase, reloads and the 6-second return in one flow.
  test.slow();
  const alerts = collectAlerts(app);
  await signIn(app);
  const before = await balanceOf(app);
  const plansBefore = await servicePlans(app);
  await app.getByTestId('tab-shop').click();
  await app.getByTestId('store-tab-day').click();
  await app.getByTestId('store-subscribe').click();
  await app.getByTestId('pay-method-balance').click();
  await expect(app.getByTestId('checkout-balance')).toHaveText(`$${before.toFixed(2)}`);

  const grant = app.waitForResponse(
    (response) => response.url().endsWith('/api/v1/user/subscriptions') && response.request().method() === 'POST',
  );
  await app.getByTestId('checkout-pay').click();
  await expect(app.getByTestId('checkout-pay')).toHaveText('正在与安全网关握手结算...');
  const granted = await grant;
  expect(granted.request().postDataJSON()).toEqual({ plan_id: 'plan_day_pass' });
  const subscriptionId = (await granted.json()).data.subscription.subscription_id as string;
  await expect(app.getByTestId('checkout-success')).toContainText('已成功为您激活【极速畅享日卡】');
  await expect(app.getByTestId('wallet-chip')).toContainText(`$${(before - 2).toFixed(2)}`);
  expect((await servicePlans(app)).filter((id) => id === 'plan_day_pass')).toHaveLength(
    plansBefore.filter((id) => id === 'plan_day_pass').length + 1,
  );
  expect(alerts).toEqual([]);

  // The success view goes back to the plans by itself, where the new plan is listed.
  await expect(app.getByTestId('main-area')).toHaveAttribute('data-tab', 'plans', { timeout: 8_000 });
  await expect(app.getByTestId(`plan-chip-${subscriptionId}`)).toBeVisible();
});

test('buys the weekly plan with the wallet: that plan is granted and its price charged', async ({ app }) => {
  const alerts = collectAlerts(app);
  await signIn(app);
  const before = await balanceOf(app);
  const weeklyBefore = (await servicePlans(app)).filter((id) => id === 'plan_week_pro').length;
  await app.getByTestId('tab-shop').click();
  await app.getByTestId('store-tab-week').click();
  await app.getByTestId('store-subscribe').click();
  await app.getByTestId('pay-method-balance').click();
  await expect(app.getByTestId('checkout-pay')).toHaveText('确认扣除美金余额 $7.00 并开通');

  const grant = app.waitForResponse(
    (response) => response.url().endsWith('/api/v1/user/subscriptions') && response.request().method() === 'POST',
  );
  await app.getByTestId('checkout-pay').click();
  const granted = await grant;
  expect(granted.request().postDataJSON()).toEqual({ plan_id: 'plan_week_pro' });
  const reply = (await granted.json()).data as { new_balance: number; subscription: { plan_id: string } };
  expect(reply.subscription.plan_id).toBe('plan_week_pro');
  expect(reply.new_balance).toBeCloseTo(before - 7, 2);
  await expect(app.getByTestId('checkout-success')).toContainText('已成功为您激活【全能周度冲刺卡】');
  await expect(app.getByTestId('wallet-chip')).toContainText(`$${reply.new_balance.toFixed(2)}`);
  expect((await servicePlans(app)).filter((id) => id === 'plan_week_pro')).toHaveLength(weeklyBefore + 1);
  expect(alerts).toEqual([]);
});

test('tops up with a code at checkout, then a refused grant changes nothing', async ({ app }) => {
  test.slow();
  const alerts = collectAlerts(app);
  await registerFreshAccount(app);
  await app.getByTestId('tab-shop').click();
  await app.getByTestId('store-tab-week').click();
  await app.getByTestId('store-subscribe').click();

  // A wallet code at checkout: the balance rises and the user stays, code method still chosen.
  await app.getByTestId('checkout-code').pressSequentially('zvusd10demo00005');
  await expect(app.getByTestId('checkout-code')).toHaveValue('ZVUSD10DEMO00005');
  await app.getByTestId('checkout-pay').click();
  await expect(app.getByTestId('wallet-chip')).toContainText('$10.00');
  expect(alerts).toEqual(['🎉 已充入 $10.00！当前余额: $10.00，请切换为【钱包余额】继续结算。']);
  await expect(app.getByTestId('checkout-page')).toBeVisible();
  await expect(app.getByTestId('pay-method-redeem')).toHaveAttribute('aria-pressed', 'true');

  // An add-on looks payable in the store, but the service grants add-ons only on top of a
  // plan: it refuses, and the page must report that instead of a purchase.
  await app.getByTestId('checkout-back').click();
  await app.getByTestId('store-tab-addon').click();
  await app.getByTestId('store-subscribe').click();
  await app.getByTestId('pay-method-balance').click();
  await app.getByTestId('checkout-pay').click();
  await expect.poll(() => alerts.length).toBe(2);
  expect(alerts[1]).toBe('加油包需叠加在已有套餐上使用，不能单独开通');
  await expect(app.getByTestId('checkout-page')).toBeVisible();
  await expect(app.getByTestId('checkout-success')).toHaveCount(0);
  await expect(app.getByTestId('wallet-chip')).toContainText('$10.00');
  expect(await servicePlans(app)).toEqual([]);
});
