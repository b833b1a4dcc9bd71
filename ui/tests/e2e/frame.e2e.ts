// The frame: language and theme, toasts, window buttons inside and outside the shell, the
// gateway's port form and the portal configuration from the service.
import { expect, serviceOrigin, test } from './support/fixtures';

test('the chosen language survives a reload', async ({ app }) => {
  await expect(app.getByTestId('tab-settings')).toHaveAttribute('aria-label', '设置与本地 API');
  await app.getByTestId('language-switcher').click();
  await app.getByRole('menuitemradio', { name: 'English' }).click();
  await expect(app.getByTestId('tab-settings')).toHaveAttribute('aria-label', 'Settings & local API');
  await app.reload();
  await expect(app.getByTestId('tab-settings')).toHaveAttribute('aria-label', 'Settings & local API');
  await expect(app.getByTestId('open-auth')).toHaveText('Sign in / Sign up');
  expect(await app.evaluate(() => localStorage.getItem('velorium_locale'))).toBe('en-US');
});

test('dark theme switches the colour variables and is not kept over a reload', async ({ app }) => {
  const background = () => app.evaluate(() => getComputedStyle(document.body).backgroundColor);
  expect(await background()).toBe('rgb(248, 250, 252)');
  await app.getByTestId('theme-toggle').click();
  await expect(app.locator('html')).toHaveClass(/dark/);
  expect(await background()).toBe('rgb(2, 8, 23)');
  await expect(app.getByTestId('theme-toggle')).toHaveAttribute('title', '切换为浅色模式');
  await app.reload();
  await expect(app.locator('html')).not.toHaveClass(/dark/);
});

test('a newer toast replaces the current one and keeps its full 3.5 s', async ({ page }) => {
  await page.clock.install();
  await page.addInitScript((origin) => localStorage.setItem('velorium_custom_api_base', origin), serviceOrigin());
  await page.goto(process.env.ZARVO_E2E_PAGE_URL!);
  const show = (title: string) => page.evaluate((value) => window.__appStore!.getState().showToast(value, 'detail', 'info'), title);
  await show('first');
  await expect(page.getByTestId('toast-title')).toHaveText('first');
  await page.clock.runFor(1_000);
  await show('second');
  await expect(page.getByTestId('toast')).toHaveCount(1);
  await expect(page.getByTestId('toast-title')).toHaveText('second');
  await page.clock.runFor(3_000); // 4 s after the first, 3 s after the second
  await expect(page.getByTestId('toast-title')).toHaveText('second');
  await page.clock.runFor(600);
  await expect(page.getByTestId('toast')).toHaveCount(0);
});

test('window buttons fall back to console lines outside the shell', async ({ app }) => {
  const lines: string[] = [];
  app.on('console', (message) => lines.push(message.text()));
  await app.getByTestId('window-minimize').click();
  await app.getByTestId('window-maximize').click();
  await app.getByTestId('window-close').click();
  await expect.poll(() => lines).toEqual(
    expect.arrayContaining(['[Web模拟] 窗口最小化', '[Web模拟] 窗口最大化切换', '[Web模拟] 窗口关闭']),
  );
});

test('inside the shell the title bar calls the window commands', async ({ page }) => {
  await page.addInitScript((origin) => {
    localStorage.setItem('velorium_custom_api_base', origin);
    // The start-up notice would cover the title bar.
    localStorage.setItem('velorium_local_notif_reads', JSON.stringify(['notif_welcome_2026']));
    const calls: string[] = [];
    (window as unknown as { __calls: string[] }).__calls = calls;
    window.__ZARVO_BRIDGE__ = {
      invoke: (command: string) => {
        calls.push(command);
        return Promise.resolve(null);
      },
    };
  }, serviceOrigin());
  await page.goto(process.env.ZARVO_E2E_PAGE_URL!);
  // The window's own commands; the start-up detection of the clients is not the title bar's.
  const calls = () =>
    page.evaluate(() => (window as unknown as { __calls: string[] }).__calls.filter((c) => c.endsWith('_window')));

  await page.getByTestId('update-button').dispatchEvent('mousedown', { button: 0 });
  expect(await calls()).toEqual([]);
  await page.getByTestId('title-drag-space').dispatchEvent('mousedown', { button: 0 });
  await page.getByTestId('title-drag-space').dblclick();
  await page.getByTestId('window-minimize').click();
  await page.getByTestId('window-close').click();
  await expect.poll(calls).toEqual(
    expect.arrayContaining(['start_drag_window', 'toggle_maximize_window', 'minimize_window', 'close_window']),
  );
  expect((await calls()).filter((c) => c === 'start_drag_window').length).toBeGreaterThanOrEqual(1);
});

test('the port form accepts 1025 to 65535 and updates every place that shows the port', async ({ app }) => {
  const alerts: string[] = [];
  app.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await app.getByTestId('tab-settings').click();
  await app.getByTestId('port-input').fill('1024');
  await app.getByTestId('port-apply').click();
  await expect.poll(() => alerts).toEqual(['请输入合法的端口号 (1024 - 65535)']);
  await expect(app.getByTestId('port-chip')).toHaveText(':19810');

  await app.getByTestId('port-input').fill('1025');
  await app.getByTestId('port-apply').click();
  await expect.poll(() => alerts.length).toBe(2);
  expect(alerts[1]).toBe('本地网关端口已更新为 :1025，请重启服务生效');
  await expect(app.getByTestId('port-chip')).toHaveText(':1025');
  await expect(app.getByTestId('local-base-url')).toHaveText('http://127.0.0.1:1025/v1');
  // In a plain browser there is no relay: nothing claims to run.
  await expect(app.getByTestId('status-gateway')).toHaveText('网关已停止');

  // Leaving the screen keeps the values; a reload keeps the stored port.
  await app.getByTestId('tab-plans').click();
  await app.getByTestId('tab-settings').click();
  await expect(app.getByTestId('local-base-url')).toHaveText('http://127.0.0.1:1025/v1');
  await app.reload();
  await expect(app.getByTestId('port-chip')).toHaveText(':1025');
});

test('outside the desktop program the gateway switch shows why it stays off', async ({ app }) => {
  await app.getByTestId('tab-settings').click();
  await app.getByTestId('gateway-switch').click();
  await expect(app.getByTestId('gateway-error')).toContainText('本地网关只能在桌面程序中运行');
  await expect(app.getByTestId('gateway-switch')).toHaveAttribute('aria-checked', 'false');
});

test('the quota notification switch is on at first and stays off over a reload once turned off', async ({ app }) => {
  await app.getByTestId('tab-settings').click();
  const panel = app.getByTestId('desktop-alerts-panel');
  const toggle = panel.getByRole('switch', { name: '额度桌面通知' });
  await expect(toggle).toHaveAttribute('aria-checked', 'true');
  await toggle.click();
  await expect(toggle).toHaveAttribute('aria-checked', 'false');
  await app.reload();
  await app.getByTestId('tab-settings').click();
  await expect(panel.getByRole('switch', { name: '额度桌面通知' })).toHaveAttribute('aria-checked', 'false');
  expect(await app.evaluate(() => localStorage.getItem('zarvo_quota_alerts'))).toBe('off');
});

test('the portal configuration sets the gateway URL and the community channels', async ({ app }) => {
  await expect
    .poll(() => app.evaluate(() => localStorage.getItem('velorium_server_base_url')))
    .toBe(`${serviceOrigin()}/v1`);
  await app.getByTestId('tab-settings').click();
  await expect(app.getByTestId('community-section')).toBeVisible();
  await app.getByTestId('floating-support').click();
  const dialog = app.getByTestId('support-dialog');
  await expect(dialog).toBeVisible();
  await dialog.getByTestId('support-tab-email').click();
  await expect(dialog.getByTestId('support-number')).not.toBeEmpty();
});

test('the diagnostics dialog fails what it cannot check, with the reason', async ({ app }) => {
  await app.getByTestId('open-diagnostics').click();
  const dialog = app.getByTestId('diagnostics-dialog');
  await dialog.getByTestId('start-diagnostics').click();
  // A plain browser has no native core and, signed out, no plan.
  for (const id of ['diag-port', 'diag-config', 'diag-network']) {
    await expect(dialog.getByTestId(id)).toContainText('异常');
    await expect(dialog.getByTestId(`${id}-detail`)).toHaveText('仅桌面程序可检测');
  }
  await expect(dialog.getByTestId('diag-quota-detail')).toHaveText('未加载默认套餐的额度');
});
