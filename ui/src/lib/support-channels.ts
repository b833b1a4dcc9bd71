// The operator's support channels from the portal configuration, prepared for the three places
// that show them (settings section, support dialog, live-chat side panel): localized default
// labels, fallbacks to the built-in contacts, link targets and the live-chat address.
import type { ContactChannel, PortalConfig } from '@/api/client-api';
import { settings } from '@/config/settings';
import type { TranslationKey, Translator } from '@/i18n/translate';

export type ChannelId = 'qq_group' | 'qq_number' | 'wechat_id' | 'wechat_group' | 'telegram' | 'telegram_group';

type Translate = Translator;

/** Known default phrases the service may send; a label containing one is shown localized. */
const DEFAULT_PHRASES: Record<ChannelId, { title: string[]; tip: string[] }> = {
  qq_group: { title: ['Velorium 官方技术交流群', '官方 QQ 交流群', 'QQ 交流群'], tip: ['加入 QQ 交流群', '第一时间更新动态'] },
  qq_number: { title: ['QQ 客服', '在线客服'], tip: ['工作日随时响应', '在线答疑'] },
  wechat_id: { title: ['官方客服微信', '微信客服'], tip: ['扫码添加客服微信', '随时响应'] },
  wechat_group: { title: ['官方微信交流群', '微信群'], tip: ['AI 开发者交流群', '探讨最新'] },
  telegram: { title: ['Telegram 官方频道与客服', 'Telegram 官方频道'], tip: ['全球加速通道', '实时服务通知'] },
  telegram_group: { title: ['Telegram 官方社群', 'Telegram 交流群'], tip: ['跨时区开发者交流', '全球技术响应'] },
};

/** The support dialog also treats this QQ group title as a default. */
const DIALOG_EXTRA_PHRASES: Partial<Record<ChannelId, string[]>> = { qq_group: ['官方技术交流群'] };

/** The portal's label, or the localized default when it is absent or one of the known defaults. */
export function channelLabel(
  channelId: ChannelId,
  field: 'title' | 'tip',
  sent: string | undefined,
  localizedDefault: string,
  inDialog = false,
): string {
  if (!sent || !sent.trim()) return localizedDefault;
  const phrases = [...DEFAULT_PHRASES[channelId][field], ...(inDialog && field === 'title' ? DIALOG_EXTRA_PHRASES[channelId] ?? [] : [])];
  return phrases.some((phrase) => sent.includes(phrase)) ? localizedDefault : sent;
}

/** Where a channel's link or handle opens: web addresses unchanged, "@handle" on Telegram's web. */
export function channelLinkTarget(link: string): string {
  const value = link.trim();
  if (/^https?:\/\//i.test(value)) return value;
  if (value.startsWith('@')) return `https://t.me/${value.slice(1)}`;
  return value;
}

function channel(config: PortalConfig | null, id: ChannelId): ContactChannel | undefined {
  return config?.contacts?.[id];
}

export interface CommunityChannel {
  id: ChannelId;
  title: string;
  tip: string;
  number?: string;
  qrcodeUrl?: string;
}

const COMMUNITY_ORDER: { id: ChannelId; title: TranslationKey; tip: TranslationKey }[] = [
  { id: 'qq_group', title: 'cockpit.settings.qqGroupDefault', tip: 'cockpit.settings.qqGroupTipDefault' },
  { id: 'qq_number', title: 'cockpit.settings.qqNumberDefault', tip: 'cockpit.settings.qqNumberTipDefault' },
  { id: 'wechat_id', title: 'cockpit.settings.wechatIdDefault', tip: 'cockpit.settings.wechatIdTipDefault' },
  { id: 'wechat_group', title: 'cockpit.settings.wechatGroupDefault', tip: 'cockpit.settings.wechatGroupTipDefault' },
  { id: 'telegram', title: 'cockpit.settings.telegramDefault', tip: 'cockpit.settings.telegramTipDefault' },
  { id: 'telegram_group', title: 'cockpit.settings.telegramGroupDefault', tip: 'cockpit.settings.telegramGroupTipDefault' },
];

/** Channels of the settings screen's community section: enabled ones with a number or QR image. */
export function communityChannels(config: PortalConfig | null, t: Translate): CommunityChannel[] {
  const result: CommunityChannel[] = [];
  for (const entry of COMMUNITY_ORDER) {
    const c = channel(config, entry.id);
    if (c?.enabled === false) continue;
    const number = c?.number || (entry.id === 'telegram' ? config?.support_telegram : undefined) || undefined;
    const qrcodeUrl = c?.qrcode_url || undefined;
    if (!number && !qrcodeUrl) continue;
    result.push({
      id: entry.id,
      title: channelLabel(entry.id, 'title', c?.title, t(entry.title)),
      tip: channelLabel(entry.id, 'tip', c?.tip, t(entry.tip)),
      number,
      qrcodeUrl,
    });
  }
  return result;
}

export interface SupportTab {
  id: ChannelId | 'email';
  tab: string;
  tag: string;
  title: string;
  tip: string;
  number?: string;
  link?: string;
  qrcodeUrl?: string;
}

/** The support dialog's tabs, in order; WeChat, QQ group, Telegram and e-mail are always there. */
export function supportTabs(config: PortalConfig | null, t: Translate): SupportTab[] {
  const tabs: SupportTab[] = [];
  const label = (id: ChannelId, c: ContactChannel | undefined, titleKey: TranslationKey, tipKey: TranslationKey) => ({
    title: channelLabel(id, 'title', c?.title, t(titleKey), true),
    tip: channelLabel(id, 'tip', c?.tip, t(tipKey), true),
  });

  const wechat = channel(config, 'wechat_id');
  tabs.push({
    id: 'wechat_id',
    tab: t('cockpit.support.tabWechatSupport'),
    tag: t('cockpit.support.tagDirect'),
    ...label('wechat_id', wechat, 'cockpit.support.defaultWechatSupportTitle', 'cockpit.support.defaultWechatSupportSub'),
    number: wechat?.number || settings.support.wechatId,
    link: wechat?.link || undefined,
    qrcodeUrl: wechat?.qrcode_url || config?.support_wechat_qr || undefined,
  });

  const group = channel(config, 'wechat_group');
  if (group?.number || group?.qrcode_url) {
    tabs.push({
      id: 'wechat_group',
      tab: t('cockpit.support.tabWechatGroup'),
      tag: t('cockpit.support.tagTechCommunity'),
      ...label('wechat_group', group, 'cockpit.support.defaultWechatGroupTitle', 'cockpit.support.defaultWechatGroupSub'),
      number: group.number || undefined,
      link: group.link || undefined,
      qrcodeUrl: group.qrcode_url || undefined,
    });
  }

  const qq = channel(config, 'qq_group');
  tabs.push({
    id: 'qq_group',
    tab: t('cockpit.support.tabQqGroup'),
    tag: t('cockpit.support.tagTechCommunity'),
    ...label('qq_group', qq, 'cockpit.support.defaultQqGroupTitle', 'cockpit.support.defaultQqGroupSub'),
    number: qq?.number || settings.support.qqGroup,
    link: qq?.link || undefined,
    qrcodeUrl: qq?.qrcode_url || undefined,
  });

  const telegram = channel(config, 'telegram');
  tabs.push({
    id: 'telegram',
    tab: t('cockpit.support.tabTelegram'),
    tag: t('cockpit.support.tagGlobalLane'),
    ...label('telegram', telegram, 'cockpit.support.defaultTelegramTitle', 'cockpit.support.defaultTelegramSub'),
    number: telegram?.number || config?.support_telegram || settings.support.telegramHandle,
    link: telegram?.link || telegram?.number || config?.support_telegram || settings.support.telegramLink,
    qrcodeUrl: telegram?.qrcode_url || undefined,
  });

  const email = config?.contacts?.email || config?.support_email || settings.support.email;
  tabs.push({
    id: 'email',
    tab: t('cockpit.support.tabTicket'),
    tag: t('cockpit.support.tagOfficialTicket'),
    title: t('cockpit.support.ticketTitle'),
    tip: t('cockpit.support.ticketSub'),
    number: email,
    link: `mailto:${email}`,
  });
  return tabs;
}

export function hasLiveChat(config: PortalConfig | null): boolean {
  const chat = config?.contacts?.live_chat;
  if (chat?.enabled !== true) return false;
  return [chat.imx_plugin_key, chat.script_url, chat.imx_standalone_url].some((value) => Boolean(value && value.trim()));
}

/** True for an absolute http or https address, the only kind the chat frame may load. */
export function isWebAddress(value: string): boolean {
  try {
    const { protocol } = new URL(value);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

/** The chat page address with the user's id as query parameter and fragment; a configured
 *  page that is not a web address counts as absent, and null means no web address at all. */
export function liveChatUrl(config: PortalConfig | null, userId: string): string | null {
  const chat = config?.contacts?.live_chat;
  const standalone = chat?.imx_standalone_url?.trim();
  const page =
    standalone && isWebAddress(standalone)
      ? standalone
      : settings.support.liveChatPageBase + encodeURIComponent(chat?.imx_plugin_key?.trim() || settings.support.liveChatKey);
  if (!isWebAddress(page)) return null;
  const base = page.split('#')[0]!;
  const value = encodeURIComponent(userId ? `usr_${userId}` : 'guest');
  return `${base}${base.includes('?') ? '&' : '?'}externalUserId=${value}#externalUserId=${value}`;
}

export interface SideChannel {
  id: 'qq_group' | 'telegram' | 'telegram_group' | 'email';
  title: string;
  tip: string;
  value: string;
}

/** The live-chat screen's side panel: only channels that are actually configured. */
export function liveChatSideChannels(config: PortalConfig | null, t: Translate): SideChannel[] {
  const entries: { id: 'qq_group' | 'telegram' | 'telegram_group'; title: string; tip: string }[] = [
    { id: 'qq_group', title: t('cockpit.liveChat.qqGroupTitle'), tip: t('cockpit.liveChat.qqGroupTip') },
    { id: 'telegram', title: t('cockpit.liveChat.telegramTitle'), tip: t('cockpit.liveChat.telegramTip') },
    { id: 'telegram_group', title: t('cockpit.liveChat.telegramGroupTitle'), tip: t('cockpit.liveChat.telegramGroupTip') },
  ];
  const list: SideChannel[] = [];
  for (const entry of entries) {
    const c = channel(config, entry.id);
    if (!c || c.enabled === false || !c.number) continue;
    list.push({ id: entry.id, title: entry.title, tip: c.tip || entry.tip, value: c.number });
  }
  const email = config?.contacts?.email;
  if (email) list.push({ id: 'email', title: t('cockpit.liveChat.emailTitle'), tip: t('cockpit.liveChat.emailTip'), value: email });
  return list;
}
