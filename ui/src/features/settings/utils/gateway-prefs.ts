// The local relay's settings kept across restarts: whether it runs, its port, LAN access (off
// for new installs) and the LAN access key, made once per install.
import { isPlainObject, readJson, StorageKeys, writeJson } from '@/lib/storage';
import { isAcceptedPort } from './port';

export interface GatewayPrefs {
  enabled: boolean;
  port: number;
  allowLan: boolean;
  localKey: string;
}

export const DEFAULT_GATEWAY_PORT = 19810;

/** A fresh LAN access key: "zl-" and 32 hexadecimal digits from the system's random source. */
export function newLocalKey(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return `zl-${Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')}`;
}

/** The stored settings; anything missing or unreadable takes its default, and a missing
 *  LAN access key is made and stored now so that it stays the same from here on. */
export function readGatewayPrefs(): GatewayPrefs {
  const stored = readJson<unknown>(StorageKeys.localGateway);
  const value = isPlainObject(stored) ? stored : {};
  const prefs: GatewayPrefs = {
    enabled: value.enabled === true,
    port: typeof value.port === 'number' && isAcceptedPort(value.port) ? value.port : DEFAULT_GATEWAY_PORT,
    allowLan: value.allowLan === true,
    localKey: typeof value.localKey === 'string' && value.localKey.length >= 16 ? value.localKey : newLocalKey(),
  };
  if (prefs.localKey !== value.localKey) writeGatewayPrefs(prefs);
  return prefs;
}

export function writeGatewayPrefs(prefs: GatewayPrefs): void {
  if (!writeJson(StorageKeys.localGateway, prefs)) console.error('保存本地网关设置失败');
}
