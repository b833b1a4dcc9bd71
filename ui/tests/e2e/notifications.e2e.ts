// The notification popup and screen against the stand-in: the built-in notice while signed
// out, the service's list once signed in, the queue, the filters, read marks kept locally
// across reloads, and the sidebar's red dot with its count.
import type { Page } from '@playwright/test';
import { expect, serviceOrigin, signIn, test } from './support/fixtures';

async function openFresh(page: Page) {
  await page.addInitScript((origin) => {
    if (!localStorage.getItem('velorium_custom_api_base')) localStorage.setItem('velorium_custom_api_base', origin);
  }, serviceOrigin());
  await page.goto(process.env.ZARVO_E2E_PAGE_URL!);
}

test('signed out, the built-in notice pops up at each start until it is confirmed', async ({ page }) => {
  await openFresh(page);
  const popup = page.getByTestId('notification-popup');
  await expect(popup).toHaveAttribute('data-id', 'notif_welcome_2026');
  await expect(popup).toContainText('欢迎使用 Zarvo AI 智能协同与极速算力分流网络');
  await expect(popup.getByTestId('notification-popup-position')).toHaveCount(0);
  await expect(page.getByTestId('unread-dot')).toBeVisible();
  await expect(page.getByTestId('tab-notifications')).toHaveAttribute('title', '消息通知 (1 条未读)');

  await page.getByTestId('notification-popup-close').click();
  await page.reload();
  await expect(popup).toBeVisible();
  await popup.getByRole('button', { name: '我知道了 / 确认' }).click();
  await expect(popup).toHaveCount(0);
  await expect(page.getByTestId('unread-dot')).toHaveCount(0);

  await page.reload();
  await page.getByTestId('tab-notifications').click();
  await expect(page.getByTestId('notification-item')).toHaveAttribute('data-read', 'true');
  await expect(popup).toHaveCount(0);
  expect(await page.evaluate(() => localStorage.getItem('velorium_local_notif_reads'))).toBe('["notif_welcome_2026"]');
});

test('signed in, the screen filters, marks one or all read and the popup opens an item', async ({ page }) => {
  await openFresh(page);
  await page.getByTestId('notification-popup-confirm').click(); // the built-in notice of the signed-out start
  await signIn(page);

  // The service's list replaces the built-in notice; its one popup comes up on the sign-in.
  const popup = page.getByTestId('notification-popup');
  await expect(popup).toHaveAttribute('data-id', 'ntf_gateway_maintenance');
  await expect(popup).toContainText('维护通知');
  await popup.getByTestId('notification-popup-confirm').click();

  await page.getByTestId('tab-notifications').click();
  const screen = page.getByTestId('notifications-screen');
  await expect(screen.getByTestId('notifications-filter-all')).toHaveText('全部 (5)');
  await expect(screen.getByTestId('notifications-filter-unread')).toHaveText('未读 (4)');
  await expect(screen.getByTestId('notifications-unread')).toHaveText('4 条未读');
  await expect(page.getByTestId('tab-notifications')).toHaveAttribute('title', '消息通知 (4 条未读)');

  // "Mark as read" marks only that item and opens nothing.
  const confirmed = screen.locator('[data-testid=notification-item][data-id=ntf_gateway_maintenance]');
  await expect(confirmed).toHaveAttribute('data-read', 'true');
  const first = screen.locator('[data-testid=notification-item][data-read=false]').first();
  const firstId = await first.getAttribute('data-id');
  await first.getByTestId('notification-mark-read').click();
  await expect(popup).toHaveCount(0);
  await expect(screen.locator(`[data-id="${firstId}"]`)).toHaveAttribute('data-read', 'true');
  await expect(screen.getByTestId('notifications-filter-unread')).toHaveText('未读 (3)');

  // Clicking an item shows it alone in the popup.
  await screen.locator('[data-testid=notification-item][data-read=false]').first().click();
  await expect(popup).toBeVisible();
  await expect(popup.getByTestId('notification-popup-position')).toHaveCount(0);
  await popup.getByTestId('notification-popup-close').click();

  await screen.getByTestId('notifications-mark-all').click();
  await expect(screen.getByTestId('notifications-filter-unread')).toHaveText('未读 (0)');
  await expect(screen.getByTestId('notifications-mark-all')).toHaveCount(0);
  await expect(page.getByTestId('unread-dot')).toHaveCount(0);
  await screen.getByTestId('notifications-filter-unread').click();
  await expect(screen.getByTestId('notifications-empty')).toHaveText('暂无未读消息通知，系统运行一切良好！');

  // The service was told: a fresh page without local marks sees them read.
  await page.evaluate(() => localStorage.removeItem('velorium_local_notif_reads'));
  await page.reload();
  await page.getByTestId('tab-notifications').click();
  await expect(screen.getByTestId('notifications-filter-unread')).toHaveText('未读 (0)');
  await expect(popup).toHaveCount(0);
});
