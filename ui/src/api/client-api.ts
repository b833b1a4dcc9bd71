// The client program's own service calls: heartbeat, portal configuration and version check.
import { settings } from '@/config/settings';
import { apiRequest, withQuery } from '@/lib/api-client';
import { isPlainObject } from '@/lib/storage';
import { replyNumber, replyText } from '@/lib/reply-fields';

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

const PORTAL_TEXTS = [
  'brand_name',
  'company_name',
  'api_base_url',
  'logo_light_url',
  'terms_url',
  'privacy_url',
  'support_email',
  'support_telegram',
  'support_wechat_qr',
] as const;

/** The portal configuration with its texts checked: a field of another type is left out. */
export function toPortalConfig(reply: unknown): PortalConfig | undefined {
  if (!isPlainObject(reply)) return undefined;
  const config: PortalConfig = { ...reply };
  for (const key of PORTAL_TEXTS) {
    const value = replyText(reply[key]);
    if (value === undefined) delete config[key];
    else config[key] = value;
  }
  if (!isPlainObject(reply.contacts)) delete config.contacts;
  return config;
}

export async function getPortalConfig(): Promise<PortalConfig | undefined> {
  return toPortalConfig(await apiRequest<unknown>(withQuery('/api/v1/portal/config', { _t: Date.now() })));
}

/** A version-check reply as the dialog reads it: flags are true only when the service says
 *  true, texts are texts, the size a finite number; a reply that is no record is none. */
export function toUpdateInfo(reply: unknown): UpdateInfo | undefined {
  if (!isPlainObject(reply)) return undefined;
  return {
    hasUpdate: reply.hasUpdate === true,
    forceUpdate: reply.forceUpdate === true,
    latestVersion: replyText(reply.latestVersion) ?? '',
    currentVersion: replyText(reply.currentVersion) ?? '',
    downloadUrl: replyText(reply.downloadUrl) ?? '',
    fileSizeBytes: replyNumber(reply.fileSizeBytes),
    changelog: replyText(reply.changelog),
  };
}

export async function getAppVersion(platform: string): Promise<UpdateInfo | undefined> {
  const reply = await apiRequest<unknown>(withQuery('/api/client/app-version', { current_version: settings.pageVersion, platform }));
  return toUpdateInfo(reply);
}
