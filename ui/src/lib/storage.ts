// The page's persistent settings in local storage: every key in one table, and safe
// accessors that treat a storage failure or an unreadable JSON value as "absent".

export const StorageKeys = {
  customPaths: 'velorium_client_custom_paths',
  token: 'velorium_client_token',
  customApiBase: 'velorium_custom_api_base',
  serverBaseUrl: 'velorium_server_base_url',
  brandCache: 'vl_client_brand_cache',
  defaultPlanId: 'velorium_default_plan_id',
  notificationReads: 'velorium_local_notif_reads',
  locale: 'velorium_locale',
  clientSyncFingerprints: 'velorium_client_sync_fp_v1',
  // Clients the background sync leaves alone since a restore of their configuration.
  clientSyncPaused: 'zarvo_client_sync_paused_v1',
  // Desktop quota notifications: the user's switch ("off" turns them off) and, per plan, the
  // thresholds already announced in its current 5-hour window.
  quotaAlertsEnabled: 'zarvo_quota_alerts',
  quotaAlertMemory: 'zarvo_quota_alert_memory_v1',
  // The local relay's switches, port and LAN access key ({enabled, port, allowLan, localKey}).
  localGateway: 'zarvo_local_gateway_v1',
} as const;

/** Postponement of an offered update: the prefix followed by the version in lower case. */
export function updateSnoozeKey(version: string): string {
  return `zarvo_update_snooze_${version.toLowerCase()}`;
}

function store(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

export function readText(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Writes a value; gives false when the storage refused it. */
export function writeText(key: string, value: string): boolean {
  try {
    const s = store();
    if (!s) return false;
    s.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeKey(key: string): void {
  try {
    store()?.removeItem(key);
  } catch {
    // A storage that cannot be written has nothing to remove either.
  }
}

/** Parses a JSON value; a missing or unreadable one reads as null. */
export function readJson<T>(key: string): T | null {
  const text = readText(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

export function writeJson(key: string, value: unknown): boolean {
  return writeText(key, JSON.stringify(value));
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
