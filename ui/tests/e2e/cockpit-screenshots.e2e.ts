// Screenshots of the plans screen with the card of each plan kind, the transactions and the
// recharge screens, in both themes and in Chinese and English, for a person to look at.
import { expect, signIn, test } from './support/fixtures';

const CASES = [
  { locale: 'zh-CN', theme: 'light' },
  { locale: 'zh-CN', theme: 'dark' },
  { locale: 'en-US', theme: 'light' },
  { locale: 'en-US', theme: 'dark' },
] as const;

const KINDS = [
  { kind: 'month', name: '双模月度尊享订阅' },
  { kind: 'week', name: '全能周度冲刺卡' },
  { kind: 'day', name: '极速畅享日卡' },
  { kind: 'image', name: 'GPT 生图专属月卡' },
  { kind: 'expired', name: 'DeepSeek R1 / V3 满血推理月度包' },
] as const;

const dir = () => process.env.ZARVO_SCREENSHOT_DIR ?? 'test-results/screenshots';

for (const { locale, theme } of CASES) {
  test(`plans and wallet screens ${locale} ${theme}`, async ({ app }) => {
    test.slow();
    await app.evaluate((code) => localStorage.setItem('velorium_locale', code), locale);
    await app.reload();
    await signIn(app);
    if (theme === 'dark') await app.getByTestId('theme-toggle').click();
    const card = app.getByTestId('plan-card');
    for (const { kind, name } of KINDS) {
      await app.getByTestId('plan-chips').getByRole('button', { name: new RegExp(name.replace(/[/()]/g, '.')) }).click();
      await expect(card.getByTestId('plan-name')).toHaveText(name);
      if (kind === 'month') await card.getByTestId('models-toggle').click();
      await app.evaluate(() => document.fonts.ready);
      await app.screenshot({ path: `${dir()}/plans-${kind}-${locale}-${theme}.png` });
    }
    await app.getByTestId('tab-transactions').click();
    await expect(app.getByTestId('transaction-row').first()).toBeVisible();
    await app.screenshot({ path: `${dir()}/transactions-${locale}-${theme}.png` });
    await app.getByTestId('transactions-recharge').click();
    await expect(app.getByTestId('recharge-screen')).toBeVisible();
    await app.screenshot({ path: `${dir()}/recharge-${locale}-${theme}.png` });
  });
}
