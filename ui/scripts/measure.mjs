// Measures the built page: JavaScript and CSS sizes (raw and gzipped) and the time to first
// render in Debian's Chromium (median of several cold loads, each in a fresh context).
// Usage: node scripts/measure.mjs [dist-dir] [loads]
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve, extname } from 'node:path';
import { gzipSync } from 'node:zlib';
import { createServer } from 'node:http';
import { chromium } from '@playwright/test';

const dist = resolve(process.argv[2] ?? 'dist');
const loads = Number(process.argv[3] ?? 15);

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

const sizes = { '.js': { raw: 0, gzip: 0 }, '.css': { raw: 0, gzip: 0 } };
for (const file of files(dist)) {
  const kind = sizes[extname(file)];
  if (!kind) continue;
  const body = readFileSync(file);
  kind.raw += body.length;
  kind.gzip += gzipSync(body, { level: 9 }).length;
}
const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;
for (const [ext, { raw, gzip }] of Object.entries(sizes)) console.log(`${ext.slice(1).toUpperCase()}: ${kib(raw)} raw, ${kib(gzip)} gzipped`);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://x').pathname;
  try {
    const file = join(dist, path === '/' ? 'index.html' : path);
    const body = readFileSync(file);
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const firstRender = [];
const contentfulPaint = [];
try {
  for (let i = 0; i < loads; i += 1) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
    const page = await context.newPage();
    // Requests to the service go to a closed loopback port: they fail at once and offline.
    await page.addInitScript(() => localStorage.setItem('velorium_custom_api_base', 'http://127.0.0.1:9'));
    await page.goto(url);
    await page.waitForFunction(() => performance.getEntriesByName('zarvo-first-render').length > 0);
    const timing = await page.evaluate(() => ({
      render: performance.getEntriesByName('zarvo-first-render')[0].startTime,
      fcp: performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN,
    }));
    firstRender.push(timing.render);
    contentfulPaint.push(timing.fcp);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
console.log(`first render (app mounted, next frame): median ${median(firstRender).toFixed(0)} ms over ${loads} loads (min ${Math.min(...firstRender).toFixed(0)}, max ${Math.max(...firstRender).toFixed(0)})`);
console.log(`first contentful paint: median ${median(contentfulPaint).toFixed(0)} ms`);
