// A service that answers with malformed records must not blank the window: at start-up an
// update offer with a list for a changelog and an object for a version, and a notice with an
// object for its publisher, still leave the frame, the screen and readable dialogs.
import type { Page, Route } from '@playwright/test';
import { expect, serviceOrigin, test } from './support/fixtures';

const CORS = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*', 'Content-Type': 'application/json' };

function answer(page: Page, path: string, data: unknown) {
  return page.route(
    (url) => url.pathname === path,
    (route: Route) => route.fulfill({ status: 200, headers: CORS, body: JSON.stringify({ code: 0, message: 'ok', data }) }),
  );
}

test('a malformed update offer and notice at start-up keep the frame and show the offer', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await answer(page, '/api/client/app-version', {
    hasUpdate: true,
    forceUpdate: false,
    latestVersion: { major: 9 },
    currentVersion: ['v1'],
    downloadUrl: null,
    fileSizeBytes: 'huge',
    changelog: ['修复一', '修复二'],
  });
  await answer(page, '/api/v1/client/notifications', {
    notifications: [
      null,
      { id: 'ntf_popup', title: '紧急公告', content: '今晚维护', type: 'emergency', popup: true, publisher_name: { name: 'ops' }, created_at: {} },
      { id: 'ntf_quiet', title: '新功能', content: '已上线', type: 'feature', popup: 0, created_at: 1779840000000 },
    ],
  });
  await page.addInitScript((origin) => localStorage.setItem('velorium_custom_api_base', origin), serviceOrigin());
  await page.goto(process.env.ZARVO_E2E_PAGE_URL!);

  await expect(page.getByTestId('title-bar')).toBeVisible();
  await expect(page.getByTestId('tab-plans')).toBeVisible();
  await expect(page.getByTestId('main-area')).toContainText('请先登录');
  // The offer is readable: no version text, and the built-in changelog in place of the list.
  await expect(page.getByTestId('update-version')).toHaveText('');
  await expect(page.getByText('1. 优化海外长连接加速调度算法')).toBeVisible();
  await page.getByTestId('update-later').click();
  // The notice pops up with the built-in publisher, and its list shows no stray "0".
  const popup = page.getByTestId('notification-popup');
  await expect(popup).toContainText('今晚维护');
  await expect(popup).toContainText('Zarvo AI 官方');
  await page.getByTestId('notification-popup-confirm').click();
  await page.getByTestId('tab-notifications').click();
  const quiet = page.getByTestId('notification-item').filter({ hasText: '已上线' });
  await expect(quiet).toBeVisible();
  await expect(quiet).not.toContainText('强弹窗');
  await expect(quiet).not.toContainText(/功能上新\s*0/);
  expect(errors).toEqual([]);
});
