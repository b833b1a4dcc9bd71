// The portal configuration (brand name, logo, gateway base URL, support contacts): cached in
// local storage, refreshed from the service at start-up and when the API key dialog opens.
import { getPortalConfig, toPortalConfig, type PortalConfig } from '@/api/client-api';
import { settings } from '@/config/settings';
import { resolveGatewayBaseUrl, sanitizeBaseUrl, saveGatewayBaseUrl } from '@/lib/base-url';
import { StorageKeys, isPlainObject, readJson, writeJson } from '@/lib/storage';
import { setBrandName } from '@/i18n/locale-state';
import type { SliceCreator } from '../types';

export interface BrandSlice {
  brandSettings: PortalConfig | null;
  serverGatewayUrl: string;
  fetchBrandSettings: () => Promise<void>;
}

function hasBrandName(value: unknown): value is PortalConfig & { brand_name: string } {
  return isPlainObject(value) && typeof value.brand_name === 'string' && value.brand_name.trim() !== '';
}

/** The cached portal configuration with its gateway re-sanitized; its brand name is applied. */
export function cachedBrandSettings(): PortalConfig | null {
  const cached = toPortalConfig(readJson<unknown>(StorageKeys.brandCache));
  if (!hasBrandName(cached)) return null;
  setBrandName(cached.brand_name);
  return { ...cached, api_base_url: sanitizeBaseUrl(cached.api_base_url) ?? settings.defaultGatewayBaseUrl };
}

export const createBrandSlice: SliceCreator<BrandSlice> = (set) => ({
  brandSettings: cachedBrandSettings(),
  serverGatewayUrl: resolveGatewayBaseUrl(),

  fetchBrandSettings: async () => {
    try {
      const reply = await getPortalConfig();
      if (!hasBrandName(reply)) return;
      const config: PortalConfig = {
        ...reply,
        api_base_url: sanitizeBaseUrl(reply.api_base_url) ?? settings.defaultGatewayBaseUrl,
      };
      set({ brandSettings: config, serverGatewayUrl: config.api_base_url! });
      setBrandName(config.brand_name);
      saveGatewayBaseUrl(config.api_base_url);
      writeJson(StorageKeys.brandCache, config);
    } catch (error) {
      console.warn('获取品牌设置失败，保持当前预设', error);
    }
  },
});
