// The two base URLs of the page: the API origin its own requests go to, and the gateway base
// URL that clients are configured with. Each is resolved from local storage with built-in
// defaults, and stored values on a deny list are dropped.
import { settings } from '@/config/settings';
import { StorageKeys, isPlainObject, readJson, readText, removeKey, writeText } from '@/lib/storage';

/** Clean gateway base URL: trimmed, without trailing slashes, not on the deny list. */
export function sanitizeBaseUrl(value: string | null | undefined): string | null {
  if (value === null || value === undefined || value === '') return null;
  const clean = String(value).trim().replace(/\/+$/, '');
  if (!clean) return null;
  if (settings.gatewayDenyList.some((fragment) => clean.includes(fragment))) return null;
  return clean;
}

/** The service origin: a stored override (trimmed, without trailing slashes, so that paths
 *  join to one "/") unless blank or on the preview host, else the built-in one. */
export function resolveApiOrigin(): string {
  const override = readText(StorageKeys.customApiBase)?.trim().replace(/\/+$/, '');
  if (override) {
    if (override.includes(settings.originDenyFragment)) {
      removeKey(StorageKeys.customApiBase);
    } else {
      return override;
    }
  }
  return settings.defaultApiOrigin;
}

export function resolveGatewayBaseUrl(): string {
  const stored = readText(StorageKeys.serverBaseUrl);
  if (stored !== null) {
    const clean = sanitizeBaseUrl(stored);
    if (clean) return clean;
    removeKey(StorageKeys.serverBaseUrl);
  }
  const cached = readJson<unknown>(StorageKeys.brandCache);
  if (isPlainObject(cached) && typeof cached.api_base_url === 'string') {
    const clean = sanitizeBaseUrl(cached.api_base_url);
    if (clean) return clean;
  }
  return settings.defaultGatewayBaseUrl;
}

export function saveGatewayBaseUrl(value: string | null | undefined): void {
  const clean = sanitizeBaseUrl(value);
  if (!clean) {
    removeKey(StorageKeys.serverBaseUrl);
    return;
  }
  if (!writeText(StorageKeys.serverBaseUrl, clean)) {
    console.error('Failed to save server gateway URL');
  }
}

/** True when the origin's host is the service's own domain or one of its sub-domains. */
export function isServiceOrigin(origin: string): boolean {
  try {
    const host = new URL(origin).hostname.toLowerCase();
    const domain = settings.serviceDomain.toLowerCase();
    return host === domain || host.endsWith(`.${domain}`);
  } catch {
    return false;
  }
}
