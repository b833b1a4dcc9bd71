// Screenshots of the main frame, signed in on the settings screen, in both themes and in
// Chinese and English, for a person to look at.
import { expect, signIn, test } from './support/fixtures';
import { SCREENSHOT_CASES, screenshotDir } from './support/screenshots';

for (const { locale, theme } of SCREENSHOT_CASES) {
  test(`main frame ${locale} ${theme}`, async ({ app }, info) => {
    await app.evaluate((code) => localStorage.setItem('velorium_locale', code), locale);
    await app.reload();
    await signIn(app);
    await app.getByTestId('tab-settings').click();
    if (theme === 'dark') await app.getByTestId('theme-toggle').click();
    await expect(app.getByTestId('community-section')).toBeVisible();
    await app.evaluate(() => document.fonts.ready);
    await app.screenshot({ path: info.outputPath(`frame-${locale}-${theme}.png`) });
    await app.screenshot({ path: `${screenshotDir()}/frame-${locale}-${theme}.png` });
  });
}

test('dialogs: sign-in, support and diagnostics', async ({ app }, info) => {
  const dir = screenshotDir();
  await app.getByTestId('open-auth').click();
  await app.getByTestId('auth-tab-register').click();
  await expect(app.getByTestId('auth-dialog')).toBeVisible();
  await app.screenshot({ path: `${dir}/dialog-auth-register.png` });
  await app.keyboard.press('Escape');
  await app.getByTestId('floating-support').click();
  await expect(app.getByTestId('support-dialog')).toBeVisible();
  await app.screenshot({ path: `${dir}/dialog-support.png` });
  await app.keyboard.press('Escape');
  await app.getByTestId('open-diagnostics').click();
  await app.getByTestId('start-diagnostics').click();
  // Signed out in a plain browser, every check ends failed with its reason: the last one shown.
  await expect(app.getByTestId('diag-quota-detail')).toHaveText('未加载默认套餐的额度');
  await app.screenshot({ path: info.outputPath('dialog-diagnostics.png') });
  await app.screenshot({ path: `${dir}/dialog-diagnostics.png` });
});
