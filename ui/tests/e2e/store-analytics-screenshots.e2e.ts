// Screenshots of the store, a checkout, its success view and analytics, in both themes and in
// Chinese and English, for a person to look at.
import { expect, signIn, test } from './support/fixtures';
import { SCREENSHOT_CASES, screenshotDir } from './support/screenshots';

for (const { locale, theme } of SCREENSHOT_CASES) {
  test(`store, checkout, success and analytics ${locale} ${theme}`, async ({ app }) => {
    // Four screens in one run on a shared machine take longer than a single check.
    test.setTimeout(90_000);
    app.on('dialog', (dialog) => void dialog.accept());
    await app.evaluate((code) => localStorage.setItem('velorium_locale', code), locale);
    await app.reload();
    await signIn(app);
    if (theme === 'dark') await app.getByTestId('theme-toggle').click();
    const shot = async (name: string) => {
      await app.evaluate(() => document.fonts.ready);
      await app.screenshot({ path: `${screenshotDir()}/${name}-${locale}-${theme}.png` });
    };

    await app.getByTestId('tab-shop').click();
    await expect(app.getByTestId('store-plan-grid').getByTestId('store-plan-name')).toHaveCount(7);
    await shot('store');

    await app.getByTestId('store-tab-day').click();
    await app.getByTestId('store-subscribe').click();
    await app.getByTestId('pay-method-balance').click();
    await expect(app.getByTestId('checkout-pay')).toBeEnabled();
    await shot('checkout');

    await app.getByTestId('checkout-pay').click();
    await expect(app.getByTestId('checkout-success')).toBeVisible();
    await shot('checkout-success');

    await app.getByTestId('tab-analytics').click();
    await expect(app.getByTestId('log-row').first()).toBeVisible();
    await expect(app.getByTestId('analytics-screen')).toHaveAttribute('data-loading', 'false');
    await app.getByTestId(`curve-hit-${await app.getByTestId('curve-peak').getAttribute('data-index')}`).hover();
    await shot('analytics');
  });
}
