// Sign-in, sign-out, registration checks and the expired sign-in, against the relay stand-in.
import { DEMO, expect, pageUrl, serviceOrigin, signIn, test } from './support/fixtures';

test('signs in with the demo account and out again', async ({ app }) => {
  await signIn(app);
  await expect(app.getByTestId('auth-dialog')).toBeHidden();
  await expect(app.getByTestId('wallet-chip')).toContainText('$');
  expect(await app.evaluate(() => localStorage.getItem('velorium_client_token'))).toBeTruthy();

  await app.evaluate(() => localStorage.setItem('velorium_client_sync_fp_v1', '{"codex":{"hash":"0a1b2c3d","syncedAt":1}}'));
  await app.getByTestId('logout-button').click();
  await expect(app.getByTestId('open-auth')).toBeVisible();
  await expect(app.getByTestId('wallet-chip')).toBeHidden();
  const stored = await app.evaluate(() => ({
    token: localStorage.getItem('velorium_client_token'),
    fingerprints: localStorage.getItem('velorium_client_sync_fp_v1'),
    locale: localStorage.getItem('velorium_locale'),
  }));
  expect(stored.token).toBeNull();
  expect(stored.fingerprints).toBeNull();
});

test('a stored sign-in is restored after a reload', async ({ app }) => {
  await signIn(app);
  await app.reload();
  await expect(app.getByTestId('account-email')).toHaveText(DEMO.email);
});

test('registration checks run in order and nothing is sent until they pass', async ({ app }) => {
  const requests: string[] = [];
  app.on('request', (request) => {
    if (request.url().includes('/auth/')) requests.push(request.url());
  });
  await app.getByTestId('open-auth').click();
  const dialog = app.getByTestId('auth-dialog');
  await dialog.getByTestId('auth-tab-register').click();
  await dialog.locator('input[name=email]').fill('new.user@example.com');
  await dialog.locator('input[name=password]').fill('12345');
  await dialog.getByTestId('auth-submit').click();
  await expect(dialog.getByTestId('auth-error')).toHaveText('密码长度不能少于 6 位');

  await dialog.getByTestId('auth-agree').uncheck();
  await expect(dialog.getByTestId('auth-submit')).toBeDisabled();
  await dialog.getByTestId('auth-agree').check();
  await expect(dialog.getByTestId('auth-error')).toBeHidden();
  expect(requests).toEqual([]);

  // The same five-character password is no rule in login mode: the service answers instead.
  await dialog.getByTestId('auth-tab-login').click();
  await expect(dialog.getByTestId('auth-error')).toBeHidden();
  await dialog.getByTestId('auth-submit').click();
  await expect(dialog.getByTestId('auth-error')).toHaveText('邮箱或密码错误');
  expect(requests).toHaveLength(1);
  // A 401 from the login endpoint is an ordinary error: the dialog stays, nothing is signed out.
  await expect(dialog).toBeVisible();
});

test('registers a new account and lands signed in', async ({ app }) => {
  const email = `e2e.${Date.now()}@example.com`;
  await app.getByTestId('open-auth').click();
  const dialog = app.getByTestId('auth-dialog');
  await dialog.getByTestId('auth-tab-register').click();
  await dialog.locator('input[name=email]').fill(email);
  await dialog.locator('input[name=password]').fill('secret-123');
  await dialog.getByTestId('auth-submit').click();
  await expect(app.getByTestId('account-email')).toHaveText(email);
  await expect(app.getByTestId('wallet-chip')).toContainText('$0.00');
});

test('an expired sign-in empties the session and reopens the dialog', async ({ app }) => {
  await signIn(app);
  await app.evaluate(() => localStorage.setItem('velorium_client_token', 'expired-token'));
  await app.evaluate(() => window.dispatchEvent(new Event('focus')));
  await expect(app.getByTestId('auth-dialog')).toBeVisible();
  await expect(app.getByTestId('open-auth')).toBeVisible();
  expect(await app.evaluate(() => localStorage.getItem('velorium_client_token'))).toBeNull();
});

test('the terms view shows the documents in the chosen language', async ({ app }) => {
  await app.getByTestId('open-auth').click();
  const dialog = app.getByTestId('auth-dialog');
  await dialog.getByTestId('auth-tab-register').click();
  await dialog.getByRole('button', { name: '《隐私政策》' }).click();
  await expect(dialog.getByTestId('terms-title')).toContainText('隐私政策');
  await dialog.getByRole('button', { name: 'EN' }).click();
  await expect(dialog.getByTestId('terms-title')).toContainText('Privacy Policy');
  await dialog.getByRole('button', { name: 'Close & Return' }).click();
  await expect(dialog.getByTestId('auth-submit')).toHaveText('Sign up and continue');
});

test('a plan list that lands after sign-out brings back no plan, no key and writes no client', async ({ page }) => {
  await page.addInitScript((origin) => {
    localStorage.setItem('velorium_custom_api_base', origin);
    localStorage.setItem('velorium_local_notif_reads', JSON.stringify(['notif_welcome_2026', 'ntf_gateway_maintenance']));
    // The desktop shell as a recorder: the page configures clients through it.
    const calls: { command: string; args?: Record<string, unknown> }[] = [];
    (window as unknown as { __calls: typeof calls }).__calls = calls;
    window.__ZARVO_BRIDGE__ = {
      invoke: (command, args) => {
        calls.push({ command, args });
        return Promise.resolve(command === 'inject_client_configuration' ? [] : null);
      },
    };
  }, serviceOrigin());
  const injectedKeys = () =>
    page.evaluate(() =>
      (window as unknown as { __calls: { command: string; args?: Record<string, unknown> }[] }).__calls
        .filter((call) => call.command === 'inject_client_configuration')
        .map((call) => String(call.args?.apiKey)),
    );

  // The first plan list (the one the sign-in asks for) is held back until the user has signed out.
  let release: () => void = () => undefined;
  const released = new Promise<void>((resolve) => (release = resolve));
  let heldOnce = false;
  await page.route('**/api/v1/user/subscriptions', async (route) => {
    if (heldOnce || route.request().method() !== 'GET') return route.continue();
    heldOnce = true;
    const response = await route.fetch();
    await released;
    await route.fulfill({ response });
  });
  await page.goto(pageUrl());
  await signIn(page);
  await page.getByTestId('logout-button').click();
  await expect(page.getByTestId('open-auth')).toBeVisible();

  const finished = page.waitForEvent('requestfinished', (request) => request.url().includes('/api/v1/user/subscriptions'));
  release();
  await finished;
  // Two turns of the page's own event loop: the reply's handling has run by then.
  await page.evaluate(() => new Promise((resolve) => setTimeout(() => requestAnimationFrame(() => setTimeout(resolve, 50)), 0)));

  const state = await page.evaluate(() => {
    const s = window.__appStore!.getState();
    return { plans: s.plans.length, key: s.gateway.virtualApiKey, fingerprints: localStorage.getItem('velorium_client_sync_fp_v1') };
  });
  expect(state).toEqual({ plans: 0, key: '', fingerprints: null });
  await expect(page.getByTestId('plans-signed-out')).toBeVisible();
  expect(await injectedKeys()).toEqual([]);

  // The same account signed in again: its plans and clients follow as usual.
  await signIn(page);
  await expect(page.getByTestId('plan-card')).toBeVisible();
  await expect.poll(async () => (await injectedKeys()).length).toBe(3);
  const key = await page.evaluate(() => window.__appStore!.getState().gateway.virtualApiKey);
  expect(key).not.toBe('');
  expect(new Set(await injectedKeys())).toEqual(new Set([key]));
});
