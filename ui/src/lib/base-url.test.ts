// The two base URLs: sanitizing, the origin override's removal, and the gateway's sources.
import { describe, expect, it, vi } from 'vitest';
import { settings } from '@/config/settings';
import { resolveApiOrigin, resolveGatewayBaseUrl, sanitizeBaseUrl, saveGatewayBaseUrl } from './base-url';
import { StorageKeys } from './storage';

const denied = settings.gatewayDenyList[0]!;

describe('sanitizeBaseUrl', () => {
  const cases: [string | null | undefined, string | null][] = [
    [undefined, null],
    [null, null],
    ['', null],
    ['   ', null],
    ['///', null],
    ['  https://gw.example.net/v1///  ', 'https://gw.example.net/v1'],
    ['https://gw.example.net/v1', 'https://gw.example.net/v1'],
    [`https://${denied}/v1`, null],
    [`https://a.${settings.gatewayDenyList[1]}/v1/`, null],
  ];
  it.each(cases)('%j gives %j', (input, expected) => {
    expect(sanitizeBaseUrl(input)).toBe(expected);
  });
});

describe('resolveApiOrigin', () => {
  it.each([
    ['http://127.0.0.1:8787', 'http://127.0.0.1:8787'],
    ['http://127.0.0.1:8787/', 'http://127.0.0.1:8787'],
    ['  http://127.0.0.1:8787//  ', 'http://127.0.0.1:8787'],
    ['   ', settings.defaultApiOrigin],
    ['/', settings.defaultApiOrigin],
  ])('uses the stored override %j as %j', (stored, expected) => {
    localStorage.setItem(StorageKeys.customApiBase, stored);
    expect(resolveApiOrigin()).toBe(expected);
  });

  it('deletes an override on the preview host and uses the default from then on', () => {
    localStorage.setItem(StorageKeys.customApiBase, `https://zarvo-preview${settings.originDenyFragment}`);
    expect(resolveApiOrigin()).toBe(settings.defaultApiOrigin);
    expect(localStorage.getItem(StorageKeys.customApiBase)).toBeNull();
    expect(resolveApiOrigin()).toBe(settings.defaultApiOrigin);
  });

  it('uses the default when nothing is stored', () => {
    expect(resolveApiOrigin()).toBe(settings.defaultApiOrigin);
  });
});

describe('resolveGatewayBaseUrl', () => {
  it('prefers the stored value without its trailing slashes', () => {
    localStorage.setItem(StorageKeys.serverBaseUrl, 'https://gw.example.net/v1///');
    localStorage.setItem(StorageKeys.brandCache, JSON.stringify({ brand_name: 'X', api_base_url: 'https://cache.example.net/v1' }));
    expect(resolveGatewayBaseUrl()).toBe('https://gw.example.net/v1');
  });

  it('removes a denied stored value and falls back to the cached portal configuration', () => {
    localStorage.setItem(StorageKeys.serverBaseUrl, `https://${denied}/v1`);
    localStorage.setItem(StorageKeys.brandCache, JSON.stringify({ brand_name: 'X', api_base_url: 'https://cache.example.net/v1/' }));
    expect(resolveGatewayBaseUrl()).toBe('https://cache.example.net/v1');
    expect(localStorage.getItem(StorageKeys.serverBaseUrl)).toBeNull();
  });

  it('falls back to the default when the cache is unreadable', () => {
    localStorage.setItem(StorageKeys.brandCache, '{broken');
    expect(resolveGatewayBaseUrl()).toBe(settings.defaultGatewayBaseUrl);
  });
});

describe('saveGatewayBaseUrl', () => {
  it('stores the clean value and removes the key for a value that fails', () => {
    saveGatewayBaseUrl(' https://gw.example.net/v1/ ');
    expect(localStorage.getItem(StorageKeys.serverBaseUrl)).toBe('https://gw.example.net/v1');
    saveGatewayBaseUrl(`https://${denied}/v1`);
    expect(localStorage.getItem(StorageKeys.serverBaseUrl)).toBeNull();
  });

  it('logs a storage failure and goes on', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => saveGatewayBaseUrl('https://gw.example.net/v1')).not.toThrow();
    expect(error).toHaveBeenCalledWith('Failed to save server gateway URL');
  });
});
