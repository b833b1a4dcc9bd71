// The portal configuration the page reads at start-up: brand, gateway address, legal pages and
// support contacts. Every address that points at a picture or page is served by this service
// itself, so the demo works offline.
export interface PortalSettings {
  brandName: string;
  companyName: string;
  supportEmail: string;
  supportTelegram: string;
}

export const DEFAULT_PORTAL: PortalSettings = {
  brandName: "Zarvo AI",
  companyName: "Zarvo AI Cloud",
  supportEmail: "support@zarvo.example",
  supportTelegram: "@zarvo_ai_support",
};

// The support channels: what is shown, and what the QR picture encodes.
export const CHANNELS = {
  qq_group: { title: "官方 QQ 交流群", tip: "第一时间更新动态", number: "738216495", link: "" },
  qq_number: { title: "QQ 客服", tip: "工作日随时响应", number: "2851604337", link: "" },
  wechat_id: { title: "官方客服微信", tip: "扫码添加客服微信", number: "ZarvoAI-Support", link: "" },
  wechat_group: { title: "官方微信交流群", tip: "AI 开发者交流群", number: "", link: "" },
  telegram: { title: "Telegram 官方频道与客服", tip: "全球加速通道", number: "@zarvo_ai_support", link: "https://t.me/zarvo_ai_support" },
  telegram_group: { title: "Telegram 官方社群", tip: "跨时区开发者交流", number: "@zarvo_ai_dev", link: "https://t.me/zarvo_ai_dev" },
} as const;

export type ChannelId = keyof typeof CHANNELS;

// What a channel's QR code stands for: its link, else a recognisable text with its number.
export function qrPayload(channel: ChannelId): string {
  const entry = CHANNELS[channel];
  if (entry.link) return entry.link;
  if (entry.number) return `${channel}:${entry.number}`;
  return `${channel}:zarvo-ai-community`;
}

export function portalConfig(settings: PortalSettings, origin: string): Record<string, unknown> {
  const qr = (channel: ChannelId) => `${origin}/assets/qr/${channel}.svg`;
  const contacts: Record<string, unknown> = {};
  for (const [id, entry] of Object.entries(CHANNELS) as [ChannelId, (typeof CHANNELS)[ChannelId]][]) {
    // QQ numbers and Telegram handles are typed or clicked; WeChat is scanned.
    const hasQr = id === "wechat_id" || id === "wechat_group" || id === "qq_group";
    contacts[id] = { title: entry.title, tip: entry.tip, number: entry.number, qrcode_url: hasQr ? qr(id) : "", link: entry.link, enabled: true };
  }
  contacts.email = settings.supportEmail;
  contacts.live_chat = { enabled: true, imx_plugin_key: "", script_url: "", imx_standalone_url: `${origin}/support/chat` };

  return {
    brand_name: settings.brandName,
    company_name: settings.companyName,
    api_base_url: `${origin}/v1`,
    logo_light_url: `${origin}/assets/logo-light.svg`,
    logo_dark_url: `${origin}/assets/logo-dark.svg`,
    terms_url: `${origin}/legal/terms`,
    privacy_url: `${origin}/legal/privacy`,
    support_email: settings.supportEmail,
    support_telegram: settings.supportTelegram,
    support_wechat_qr: qr("wechat_id"),
    contacts,
  };
}
