// The client program's own service calls: heartbeat, portal configuration and version check.
import { settings } from '@/config/settings';
import { apiRequest, withQuery } from '@/lib/api-client';

export interface ContactChannel {
  title?: string;
  tip?: string;
  number?: string;
  qrcode_url?: string;
  link?: string;
  enabled?: boolean;
}

export interface LiveChatConfig {
  enabled?: boolean;
  imx_plugin_key?: string;
  script_url?: string;
  imx_standalone_url?: string;
}

export interface PortalContacts {
  qq_group?: ContactChannel;
  qq_number?: ContactChannel;
  wechat_id?: ContactChannel;
  wechat_group?: ContactChannel;
  telegram?: ContactChannel;
  telegram_group?: ContactChannel;
  email?: string;
  live_chat?: LiveChatConfig;
}

export interface PortalConfig {
  brand_name?: string;
  company_name?: string;
  api_base_url?: string;
  logo_light_url?: string;
  terms_url?: string;
  privacy_url?: string;
  support_email?: string;
  support_telegram?: string;
  support_wechat_qr?: string;
  contacts?: PortalContacts;
  [extra: string]: unknown;
}

export interface UpdateInfo {
  hasUpdate: boolean;
  forceUpdate: boolean;
  latestVersion: string;
  currentVersion: string;
  downloadUrl: string;
  fileSizeBytes?: number;
  changelog?: string;
}

export async function sendHeartbeat(): Promise<void> {
  await apiRequest('/api/v1/client/heartbeat', {
    method: 'POST',
    headers: { 'X-Client-Version': settings.heartbeatClientVersion },
  });
}

export async function getPortalConfig(): Promise<PortalConfig | undefined> {
  return apiRequest<PortalConfig | undefined>(withQuery('/api/v1/portal/config', { _t: Date.now() }));
}

export async function getAppVersion(platform: string): Promise<UpdateInfo | undefined> {
  return apiRequest<UpdateInfo | undefined>(
    withQuery('/api/client/app-version', { current_version: settings.pageVersion, platform }),
  );
}
