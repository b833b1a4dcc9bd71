// The portal configuration against a real loopback server: applied, stored and cached; a
// denied gateway address is replaced by the default; a reply without brand name changes nothing.
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { settings } from '@/config/settings';
import { getBrandName, resetLocaleState } from '@/i18n/locale-state';
import { StorageKeys } from '@/lib/storage';
import { reply, startServer, type TestServer } from '@/test/loopback-server';
import { createAppStore } from '../app-store';

let server: TestServer | null = null;

async function serve(data: unknown) {
  server = await startServer(reply(200, JSON.stringify({ code: 0, data })));
  localStorage.setItem(StorageKeys.customApiBase, server.origin);
}

beforeEach(() => vi.spyOn(console, 'warn').mockImplementation(() => undefined));
afterEach(async () => {
  await server?.close();
  server = null;
  resetLocaleState();
});

it('applies and caches a portal configuration, replacing a denied gateway address', async () => {
  await serve({ brand_name: 'Acme AI', api_base_url: `https://${settings.gatewayDenyList[2]}/v1` });
  const store = createAppStore();
  await store.getState().fetchBrandSettings();
  expect(getBrandName()).toBe('Acme AI');
  expect(store.getState().serverGatewayUrl).toBe(settings.defaultGatewayBaseUrl);
  expect(localStorage.getItem(StorageKeys.serverBaseUrl)).toBe(settings.defaultGatewayBaseUrl);
  expect(JSON.parse(localStorage.getItem(StorageKeys.brandCache)!)).toMatchObject({
    brand_name: 'Acme AI',
    api_base_url: settings.defaultGatewayBaseUrl,
  });
  expect(server!.hits[0]!.url).toMatch(/^\/api\/v1\/portal\/config\?_t=\d+$/);

  // The next start applies the cached brand at once.
  resetLocaleState();
  const next = createAppStore();
  expect(getBrandName()).toBe('Acme AI');
  expect(next.getState().brandSettings?.brand_name).toBe('Acme AI');
});

it('ignores a reply without brand name', async () => {
  await serve({ api_base_url: 'https://gw.example.net/v1' });
  const store = createAppStore();
  await store.getState().fetchBrandSettings();
  expect(store.getState().brandSettings).toBeNull();
  expect(localStorage.getItem(StorageKeys.serverBaseUrl)).toBeNull();
  expect(getBrandName()).toBe('Zarvo AI');
});
