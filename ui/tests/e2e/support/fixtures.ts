// Test fixtures: every page points its service requests at the relay stand-in through the
// origin override, and helpers for signing in with the demo account.
import { test as base, expect, type Page } from '@playwright/test';

export const DEMO = { email: 'demo@example.com', password: 'zarvo-demo-2026' };

export const serviceOrigin = () => process.env.ZARVO_E2E_SERVICE!;
export const pageUrl = () => process.env.ZARVO_E2E_PAGE_URL!;

export const test = base.extend<{ app: Page }>({
  app: async ({ page }, use) => {
    const origin = serviceOrigin();
    await page.addInitScript((value) => {
      if (!localStorage.getItem('velorium_custom_api_base')) localStorage.setItem('velorium_custom_api_base', value);
      // The start-up popups (the built-in notice signed out, the service's one signed in)
      // would cover the screens the other tests use; notifications.e2e.ts shows them.
      if (!localStorage.getItem('velorium_local_notif_reads')) {
        localStorage.setItem('velorium_local_notif_reads', JSON.stringify(['notif_welcome_2026', 'ntf_gateway_maintenance']));
      }
    }, origin);
    await page.goto(pageUrl());
    await expect(page.getByTestId('title-bar')).toBeVisible();
    await use(page);
  },
});

export async function signIn(page: Page, email = DEMO.email, password = DEMO.password) {
  await page.getByTestId('open-auth').click();
  const dialog = page.getByTestId('auth-dialog');
  await dialog.locator('input[name=email]').fill(email);
  await dialog.locator('input[name=password]').fill(password);
  await dialog.getByTestId('auth-submit').click();
  await expect(page.getByTestId('account-email')).toHaveText(email.trim());
}

export { expect };
