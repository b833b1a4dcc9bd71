// Screenshots of the plans screen with the card of each plan kind, the transactions and the
// recharge screens, in both themes and in Chinese and English, for a person to look at.
import { expect, signIn, test } from './support/fixtures';
import { SCREENSHOT_CASES, screenshotDir } from './support/screenshots';

const KINDS = [
  { kind: 'month', name: '双模月度尊享订阅' },
  { kind: 'week', name: '全能周度冲刺卡' },
  { kind: 'day', name: '极速畅享日卡' },
  { kind: 'image', name: 'GPT 生图专属月卡' },
  { kind: 'expired', name: 'DeepSeek R1 / V3 满血推理月度包' },
] as const;

for (const { locale, theme } of SCREENSHOT_CASES) {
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
      await app.screenshot({ path: `${screenshotDir()}/plans-${kind}-${locale}-${theme}.png` });
    }
    // Leave the first plan as the default, as the other flows expect of the demo account.
    await app.getByTestId('plan-chips').getByRole('button', { name: new RegExp(KINDS[0].name) }).click();
    await app.getByTestId('tab-transactions').click();
    await expect(app.getByTestId('transaction-row').first()).toBeVisible();
    await app.screenshot({ path: `${screenshotDir()}/transactions-${locale}-${theme}.png` });
    await app.getByTestId('transactions-recharge').click();
    await expect(app.getByTestId('recharge-screen')).toBeVisible();
    await app.screenshot({ path: `${screenshotDir()}/recharge-${locale}-${theme}.png` });
  });
}
