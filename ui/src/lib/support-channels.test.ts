// Support channels: localized default labels, the hidden community section, the dialog's
// default tabs, link targets and the live-chat address.
import { describe, expect, it } from 'vitest';
import type { PortalConfig } from '@/api/client-api';
import { translate, type TranslationKey } from '@/i18n/translate';
import { channelLabel, channelLinkTarget, communityChannels, liveChatSideChannels, liveChatUrl, supportTabs } from './support-channels';

const tIn = (locale: string) => (key: TranslationKey, params?: Record<string, string | number>) => translate(key, locale, { brand: 'Zarvo AI', ...params });

describe('default labels', () => {
  it.each([
    ['zh-CN', 'QQ 交流群'],
    ['zh-TW', 'QQ 交流群'],
    ['en-US', 'QQ group'],
  ])('a service default QQ group title is shown localized in %s', (locale, expected) => {
    const config: PortalConfig = { contacts: { qq_group: { title: 'Velorium 官方技术交流群', number: '123' } } };
    expect(communityChannels(config, tIn(locale))[0]!.title).toBe(expected);
  });

  it('keeps an operator title and treats the dialog-only phrase as default in the dialog only', () => {
    expect(channelLabel('qq_group', 'title', 'Acme 玩家群', 'D')).toBe('Acme 玩家群');
    expect(channelLabel('qq_group', 'title', '官方技术交流群', 'D')).toBe('官方技术交流群');
    expect(channelLabel('qq_group', 'title', '官方技术交流群', 'D', true)).toBe('D');
    expect(channelLabel('telegram', 'tip', undefined, 'D')).toBe('D');
  });
});

describe('without portal contacts', () => {
  it('hides the community section but the dialog still offers WeChat, QQ group, Telegram and e-mail', () => {
    const t = tIn('zh-CN');
    expect(communityChannels(null, t)).toEqual([]);
    const tabs = supportTabs(null, t);
    expect(tabs.map((tab) => tab.id)).toEqual(['wechat_id', 'qq_group', 'telegram', 'email']);
    expect(tabs.every((tab) => tab.number)).toBe(true);
    expect(tabs[3]!.link).toBe(`mailto:${tabs[3]!.number}`);
  });

  it('leaves out disabled channels and those with neither number nor QR image', () => {
    const config: PortalConfig = {
      support_telegram: '@acme',
      contacts: { qq_group: { number: '1', enabled: false }, wechat_id: { title: 'x' }, telegram: {} },
    };
    expect(communityChannels(config, tIn('zh-CN')).map((c) => [c.id, c.number])).toEqual([['telegram', '@acme']]);
  });
});

describe('links and live chat', () => {
  it.each([
    ['https://t.me/acme', 'https://t.me/acme'],
    ['@acme_support', 'https://t.me/acme_support'],
    ['mailto:help@acme.io', 'mailto:help@acme.io'],
  ])('%s opens %s', (link, target) => {
    expect(channelLinkTarget(link)).toBe(target);
  });

  it('appends the user id as query parameter and fragment', () => {
    const withQuery: PortalConfig = { contacts: { live_chat: { enabled: true, imx_standalone_url: 'https://chat.acme.io/s?k=1' } } };
    expect(liveChatUrl(withQuery, '42')).toBe('https://chat.acme.io/s?k=1&externalUserId=usr_42#externalUserId=usr_42');
    const byKey: PortalConfig = { contacts: { live_chat: { enabled: true, imx_plugin_key: 'abc' } } };
    expect(liveChatUrl(byKey, '')).toMatch(/\/abc\?externalUserId=guest#externalUserId=guest$/);
  });

  it.each(['javascript:alert(1)', 'file:///etc/passwd', 'zarvo://app/index.html', 'data:text/html,x', '/support/chat', 'chat.acme.io/s'])(
    'loads the page for the key instead of the configured address %j',
    (address) => {
      const config: PortalConfig = { contacts: { live_chat: { enabled: true, imx_standalone_url: address, imx_plugin_key: 'abc' } } };
      expect(liveChatUrl(config, '7')).toMatch(/^https:\/\/[^#]*\/abc\?externalUserId=usr_7#externalUserId=usr_7$/);
    },
  );

  it('lists only configured channels beside the chat, titled in the chosen language', () => {
    const config: PortalConfig = { contacts: { qq_group: { number: '9' }, telegram: { enabled: false, number: '@x' }, email: 'a@b.c' } };
    expect(liveChatSideChannels(config, tIn('zh-CN')).map((c) => [c.id, c.title])).toEqual([
      ['qq_group', '官方 QQ 交流群'],
      ['email', '官方服务邮箱'],
    ]);
    expect(liveChatSideChannels(config, tIn('en-US')).map((c) => c.title)).toEqual(['Official QQ group', 'Official e-mail']);
  });
});
