// Measures how long the store (8 plans) and analytics (24 hourly points, 50 log rows) screens
// take from the tab click to their content on screen, in Debian's Chromium: the first open
// (the screen's chunk is fetched) and a second open, median of several fresh contexts.
// The service is answered by fixed replies, so only the page is measured.
// Usage: node scripts/measure-screens.mjs [dist-dir] [runs]
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';
import { chromium } from '@playwright/test';

const dist = resolve(process.argv[2] ?? 'dist');
const runs = Number(process.argv[3] ?? 10);
const SERVICE = 'http://127.0.0.1:9';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://x').pathname;
  try {
    const file = join(dist, path === '/' ? 'index.html' : path);
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file));
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const now = Date.now();
const trend = Array.from({ length: 24 }, (_, hour) => ({
  hour: `${String(hour).padStart(2, '0')}:00`,
  requests: Math.round(20 + 15 * Math.sin(hour / 3)),
  tokens: 40_000 + hour * 1_000,
  latencyMs: 900 + hour * 10,
}));
const logs = Array.from({ length: 50 }, (_, i) => ({
  id: `req_${i}`,
  timestamp: now - i * 60_000,
  planName: ['双模月度尊享订阅', '全能周度冲刺卡', '极速畅享日卡'][i % 3],
  planTier: ['PRO_5H', 'WEEK_PRO', 'DAY_PASS'][i % 3],
  model: 'gpt-6-astra',
  inputTokens: 2_000 + i,
  outputTokens: 300,
  totalTokens: 2_300 + i,
  cachedTokens: i % 2 ? 1_500 : 0,
  statusCode: i % 17 ? 200 : 429,
}));
const replies = {
  '/api/v1/user/me': { id: 'u1', email: 'bench@example.com', balance: 50 },
  '/api/v1/user/analytics': {
    kpi: { totalRequests: 480, requestsDetail: { success: 470, failed: 8, cancelled: 2 }, totalTokens: 1_234_567 },
    hourlyTrend: trend,
  },
  '/api/v1/user/requests': { logs, total: logs.length },
  '/api/v1/plans': [],
};

const SCREENS = {
  shop: () => document.querySelectorAll('[data-testid^="store-plan-"][data-testid*="_"]').length === 8,
  analytics: () =>
    document.querySelectorAll('[data-testid="log-row"]').length === 10 &&
    /^(M [\d.]+ [\d.]+)( C [^C]+){23}$/.test(document.querySelector('[data-testid="curve-line"]')?.getAttribute('d') ?? ''),
};

async function openTab(page, tab) {
  return page.evaluate(
    ([id, condition]) =>
      new Promise((done) => {
        const ready = new Function(`return (${condition})()`);
        const start = performance.now();
        document.querySelector(`[data-testid="tab-${id}"]`).click();
        const check = () => (ready() ? done(performance.now() - start) : requestAnimationFrame(check));
        check();
      }),
    [tab, SCREENS[tab].toString()],
  );
}

const browser = await chromium.launch({
  executablePath: process.env.ZARVO_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const results = { shop: { first: [], again: [] }, analytics: { first: [], again: [] } };
try {
  for (let i = 0; i < runs; i += 1) {
    for (const tab of Object.keys(SCREENS)) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
      await context.route(`${SERVICE}/**`, (route) => {
        const path = new URL(route.request().url()).pathname;
        const headers = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*' };
        return route.fulfill({ status: 200, headers, contentType: 'application/json', body: JSON.stringify({ code: 0, data: replies[path] ?? null }) });
      });
      const page = await context.newPage();
      await page.addInitScript((origin) => {
        localStorage.setItem('velorium_custom_api_base', origin);
        localStorage.setItem('velorium_client_token', 'bench-token');
      }, SERVICE);
      await page.goto(url);
      await page.waitForSelector('[data-testid="account-email"]');
      results[tab].first.push(await openTab(page, tab));
      await page.click('[data-testid="tab-settings"]');
      await page.waitForSelector('[data-testid="settings-screen"]');
      results[tab].again.push(await openTab(page, tab));
      await context.close();
    }
  }
} finally {
  await browser.close();
  server.close();
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
for (const [tab, { first, again }] of Object.entries(results)) {
  console.log(`${tab}: first open ${median(first).toFixed(1)} ms, second open ${median(again).toFixed(1)} ms (median of ${runs})`);
}
