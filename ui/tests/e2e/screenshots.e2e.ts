// Screenshots of the main frame, signed in on the settings screen, in both themes and in
// Chinese and English, for a person to look at.
import { expect, signIn, test } from './support/fixtures';

const CASES = [
  { locale: 'zh-CN', theme: 'light' },
  { locale: 'zh-CN', theme: 'dark' },
  { locale: 'en-US', theme: 'light' },
  { locale: 'en-US', theme: 'dark' },
] as const;

for (const { locale, theme } of CASES) {
  test(`main frame ${locale} ${theme}`, async ({ app }, info) => {
    await app.evaluate((code) => localStorage.setItem('velorium_locale', code), locale);
    await app.reload();
    await signIn(app);
    await app.getByTestId('tab-settings').click();
    if (theme === 'dark') await app.getByTestId('theme-toggle').click();
    await expect(app.getByTestId('community-section')).toBeVisible();
    await app.evaluate(() => document.fonts.ready);
    await app.screenshot({ path: info.outputPath(`frame-${locale}-${theme}.png`) });
    await app.screenshot({ path: `${process.env.ZARVO_SCREENSHOT_DIR ?? 'test-results/screenshots'}/frame-${locale}-${theme}.png` });
  });
}

test('dialogs: sign-in, support and diagnostics', async ({ app }, info) => {
  const dir = process.env.ZARVO_SCREENSHOT_DIR ?? 'test-results/screenshots';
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
  await expect(app.getByTestId('diag-quota')).toContainText('正常');
  await app.screenshot({ path: info.outputPath('dialog-diagnostics.png') });
  await app.screenshot({ path: `${dir}/dialog-diagnostics.png` });
});
