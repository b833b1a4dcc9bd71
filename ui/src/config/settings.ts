// Build-time settings of the page: the service's addresses, the deny lists, the defaults of
// the support channels and the page version. Every value but the version may be replaced at
// build time through the matching VITE_ZARVO_* variable; nothing else in the page hard-codes a
// host. The version is the project's own (the project() line of the root CMakeLists.txt).

const env = import.meta.env as Record<string, string | undefined>;

function setting(name: string, fallback: string): string {
  const value = env[`VITE_ZARVO_${name}`];
  return value && value.trim() ? value.trim() : fallback;
}

function listSetting(name: string, fallback: readonly string[]): readonly string[] {
  const value = env[`VITE_ZARVO_${name}`];
  if (!value || !value.trim()) return fallback;
  return value.split(',').map((part) => part.trim()).filter(Boolean);
}

export const settings = {
  /** Origin of all page requests when no override is stored. */
  defaultApiOrigin: setting('API_ORIGIN', 'https://api.zarvo.ai'),
  /** A second origin of the same service, tried after the default one on network failure. */
  alternativeApiOrigin: setting('API_ORIGIN_ALT', 'https://api-backup.zarvo.ai'),
  /** Host suffix of the service's own domain: only origins there fail over to the built-in ones. */
  serviceDomain: setting('SERVICE_DOMAIN', 'zarvo.ai'),
  /** The gateway base URL written into the clients when the portal gives none. */
  defaultGatewayBaseUrl: setting('GATEWAY_BASE_URL', 'https://api.zarvo.ai/v1'),
  /** Host fragments a stored gateway base URL must not contain: a retired relay host, the
   *  documentation placeholder domain and a retired service API host. */
  gatewayDenyList: listSetting('GATEWAY_DENY', ['relay.zarvo-legacy.net', 'your-domain.com', 'legacy-api.zarvo.ai']),
  /** Fragment of the static-hosting preview domain that an origin override must not contain. */
  originDenyFragment: setting('ORIGIN_DENY', '.pages.dev'),
  /** Per-attempt time-out of a service request. */
  requestTimeoutMs: 12_000,
  heartbeatIntervalMs: 45_000,
  termsUrl: setting('TERMS_URL', 'https://zarvo.ai/terms'),
  privacyUrl: setting('PRIVACY_URL', 'https://zarvo.ai/privacy'),
  /** Official download pages of the supported clients, opened when one is not installed. */
  clientDownloadUrls: {
    codex: setting('DOWNLOAD_CODEX', 'https://openai.com/codex/'),
    claude: setting('DOWNLOAD_CLAUDE', 'https://claude.ai/download'),
    opencode: setting('DOWNLOAD_OPENCODE', 'https://opencode.ai/download'),
    hermes: setting('DOWNLOAD_HERMES', 'https://github.com/NousResearch/hermes-agent'),
    clawbot: setting('DOWNLOAD_OPENCLAW', 'https://openclaw.ai/'),
  },
  pageVersion: `v${__ZARVO_VERSION__}`,
  heartbeatClientVersion: 'DesktopClient-v1.0',
  brand: {
    id: 'zarvo-ai',
    name: 'Zarvo AI',
    companyName: 'Zarvo AI Cloud',
  },
  support: {
    wechatId: setting('SUPPORT_WECHAT', 'ZarvoAI_Support'),
    qqGroup: setting('SUPPORT_QQ_GROUP', '872 406 315'),
    telegramHandle: setting('SUPPORT_TELEGRAM', '@ZarvoAI_Support'),
    telegramLink: setting('SUPPORT_TELEGRAM_LINK', 'https://t.me/ZarvoAI_Support'),
    email: setting('SUPPORT_EMAIL', 'support@zarvo.ai'),
    liveChatKey: setting('LIVE_CHAT_KEY', 'zarvo-desktop'),
    /** The live-chat service's standalone page; the widget key is appended. */
    liveChatPageBase: setting('LIVE_CHAT_PAGE', 'https://chat.zarvo.ai/standalone/'),
  },
} as const;

export type Settings = typeof settings;
