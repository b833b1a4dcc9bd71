// Usage analytics against the relay stand-in: the ranges with the local offset, hovering the
// curve's peak, paging and filtering the request log, and the refresh that stays quiet while
// the window is hidden and asks at once when it gets the focus back.
import type { Page, Request } from '@playwright/test';
import { expect, signIn, test } from './support/fixtures';

const isAnalytics = (request: Request) => request.url().includes('/api/v1/user/analytics');

/** Records the analytics requests of the page. */
function recordAnalytics(page: Page): URL[] {
  const seen: URL[] = [];
  page.on('request', (request) => {
    if (isAnalytics(request)) seen.push(new URL(request.url()));
  });
  return seen;
}

test('switches ranges, hovers the peak, pages and filters the log', async ({ app }) => {
  await signIn(app);
  const first = app.waitForRequest(isAnalytics);
  await app.getByTestId('tab-analytics').click();
  const today = new URL((await first).url());
  // The browser runs in Asia/Shanghai: 480 minutes east of UTC.
  expect([today.searchParams.get('range'), today.searchParams.get('tz_offset')]).toEqual(['today', '480']);

  for (const range of ['3d', '7d', '30d', 'today']) {
    const next = app.waitForRequest(isAnalytics);
    await app.getByTestId(`range-${range}`).click();
    const url = new URL((await next).url());
    expect([url.searchParams.get('range'), url.searchParams.get('tz_offset')]).toEqual([range, '480']);
  }
  await expect(app.getByTestId('kpi-requests-value')).not.toHaveText('0');

  // The peak line names the hour and count; hovering that point shows them on the card.
  const peakText = await app.getByTestId('trend-peak').innerText();
  const [, count, hour] = /24h 峰值: ([\d,]+) 次\/h \((\d\d:00)\)/.exec(peakText) ?? [];
  expect(Number(count?.replace(/,/g, ''))).toBeGreaterThan(0);
  // The marker sits under its point's hover column, which takes the pointer.
  const peakIndex = await app.getByTestId('curve-peak').getAttribute('data-index');
  await app.getByTestId(`curve-hit-${peakIndex}`).hover();
  const card = app.getByTestId('curve-card');
  await expect(card).toContainText(hour!);
  await expect(card).toContainText(`${count} 次调用`);
  await expect(card).toContainText('Token 吞吐:');
  await expect(card).toContainText(/平均耗时: [\d,]+ ms/);
  await expect(app.getByTestId('curve-line')).toHaveAttribute('d', /^M 35 [\d.]+( C [\d.]+ [\d.]+, [\d.]+ [\d.]+, [\d.]+ [\d.]+){23}$/);

  // Ten rows a page, the footer following the page.
  const log = app.getByTestId('request-log');
  await expect(log.getByTestId('log-row')).toHaveCount(10);
  const total = Number(/共 (\d+) 条记录/.exec(await log.getByTestId('log-footer').innerText())?.[1]);
  expect(total).toBeGreaterThan(10);
  await log.getByTestId('log-next').click();
  await expect(log.getByTestId('log-footer')).toHaveText(`显示第 11 至 ${Math.min(20, total)} 条，共 ${total} 条记录`);
  await expect(log.getByTestId('log-page-2')).toHaveAttribute('aria-current', 'page');

  // The weekly filter keeps the week plan's rows only and starts again on page 1.
  await log.getByTestId('log-filter-weekly').click();
  await expect(log.getByTestId('log-footer')).toContainText('显示第 1 至');
  const plans = await log.getByTestId('log-plan').allInnerTexts();
  expect(plans.length).toBeGreaterThan(0);
  expect(new Set(plans)).toEqual(new Set(['全能周度冲刺卡']));
  const weekly = Number(/共 (\d+) 条记录/.exec(await log.getByTestId('log-footer').innerText())?.[1]);
  await expect(log.getByTestId('log-count')).toHaveText(`过去24小时 (${weekly} 条记录)`);
  expect(weekly).toBeLessThan(total);
});

test('asks nothing every 20 s while hidden and at once on focus', async ({ app }) => {
  // The page decides by document.visibilityState; the test switches it like a hidden window.
  await app.addInitScript(() => {
    Object.defineProperty(document, 'visibilityState', {
      configurable: true,
      get: () => ((window as { __hidden?: boolean }).__hidden ? 'hidden' : 'visible'),
    });
  });
  await app.clock.install();
  await app.reload();
  await signIn(app);
  const seen = recordAnalytics(app);
  await app.getByTestId('tab-analytics').click();
  await expect.poll(() => seen.length).toBe(1);

  await app.clock.runFor(20_000);
  await expect.poll(() => seen.length).toBe(2);

  await app.evaluate(() => ((window as { __hidden?: boolean }).__hidden = true));
  await app.clock.runFor(65_000);
  await app.waitForTimeout(500);
  expect(seen).toHaveLength(2);

  await app.evaluate(() => {
    (window as { __hidden?: boolean }).__hidden = false;
    window.dispatchEvent(new Event('focus'));
  });
  await expect.poll(() => seen.length).toBe(3);
});
