// translate: missing keys, brand substitution, the order of params, locales and tables.
import { afterEach, describe, expect, it } from 'vitest';
import { StorageKeys } from '@/lib/storage';
import { getLocale, resetLocaleState, setBrandName, setLocale } from './locale-state';
import { enUS } from './locales/en-US';
import { zhCN } from './locales/zh-CN';
import { zhTW } from './locales/zh-TW';
import { dynamicKey, fillText, translate, type TranslationKey } from './translate';

afterEach(() => resetLocaleState());

function leaves(node: unknown, prefix = ''): TranslationKey[] {
  if (typeof node === 'string') return [dynamicKey(prefix)];
  return Object.entries(node as Record<string, unknown>).flatMap(([key, value]) => leaves(value, prefix ? `${prefix}.${key}` : key));
}

describe('translate', () => {
  it.each(['zh-CN', 'zh-TW', 'en-US', 'fr-FR'])('gives the key itself for a missing key in %s', (locale) => {
    for (const missing of ['cockpit.nothing.here', 'cockpit.header', 'cockpit.header.checkUpdate.deeper']) {
      expect(translate(dynamicKey(missing), locale)).toBe(missing);
    }
    for (const inherited of ['constructor.name', 'cockpit.constructor.name', 'toString', 'cockpit.__proto__.x']) {
      expect(translate(dynamicKey(inherited), locale)).toBe(inherited);
    }
  });

  it('reads nested keys in each locale and falls back to zh-CN for an unknown locale', () => {
    expect(translate('cockpit.resetQuota.options.quota5h.label')).toBe('5小时限额');
    expect(translate('cockpit.header.loginRegister', 'zh-TW')).toBe('登入 / 註冊');
    expect(translate('cockpit.header.loginRegister', 'en-US')).toBe('Sign in / Sign up');
    expect(translate('cockpit.header.loginRegister', 'fr-FR')).toBe('登录 / 注册');
  });

  it('puts the brand in place of Velorium unless the brand is Velorium or empty', () => {
    const text = 'Velorium 官方技术交流群 · {brand}';
    expect(fillText(text, 'Acme')).toBe('Acme 官方技术交流群 · Acme');
    expect(fillText(text, 'Velorium')).toBe('Velorium 官方技术交流群 · Velorium');
    expect(fillText(text, '')).toBe('Velorium 官方技术交流群 · ');
    expect(translate('cockpit.authModal.loginTitle', 'zh-CN', { brand: 'Acme' })).toBe('登录 Acme 客户端');
  });

  it('uses the displayed brand name when no brand param is given', () => {
    expect(translate('cockpit.plans.loginFirstTitle')).toBe('请先登录 Zarvo AI 客户端');
    setBrandName('Acme Cloud');
    expect(translate('cockpit.plans.loginFirstTitle')).toBe('请先登录 Acme Cloud 客户端');
    setBrandName('   ');
    expect(translate('cockpit.plans.loginFirstTitle')).toBe('请先登录 Acme Cloud 客户端');
  });

  it('fills params in the order they are given', () => {
    // {plan} becomes "{name}" first, which the later param then fills.
    expect(translate('cockpit.settings.boundDefaultDesc', 'zh-CN', { plan: '{name}', name: 'X' })).toContain('【X】');
    expect(translate('cockpit.settings.boundDefaultDesc', 'zh-CN', { name: 'X', plan: '{name}' })).toContain('【{name}】');
    expect(translate('cockpit.walletRecharge.plusBonus', 'zh-CN', { bonus: 5 })).toBe('+送 $5');
  });
});

describe('locale state', () => {
  it('ignores a stored locale outside the three', () => {
    localStorage.setItem(StorageKeys.locale, 'fr-FR');
    resetLocaleState();
    expect(getLocale()).toBe('zh-CN');
  });

  it('stores a switch and restores it on the next start', () => {
    setLocale('zh-TW');
    expect(localStorage.getItem(StorageKeys.locale)).toBe('zh-TW');
    resetLocaleState();
    expect(getLocale()).toBe('zh-TW');
  });
});

describe('text tables', () => {
  it('have the same keys in the three languages, none of them empty', () => {
    const keys = leaves(zhCN).sort();
    expect(leaves(zhTW).sort()).toEqual(keys);
    expect(leaves(enUS).sort()).toEqual(keys);
    for (const key of keys) {
      for (const locale of ['zh-CN', 'zh-TW', 'en-US']) expect(translate(key, locale).trim(), `${locale} ${key}`).not.toBe('');
    }
  });

  it('write English texts without Chinese characters', () => {
    const chinese = leaves(enUS).filter((key) => /[\u4e00-\u9fff]/.test(translate(key, 'en-US')));
    expect(chinese).toEqual([]);
  });
});

describe('translation keys', () => {
  it('are checked when the code is compiled', () => {
    // @ts-expect-error a key that names no text does not compile
    expect(translate('cockpit.header.noSuchText')).toBe('cockpit.header.noSuchText');
    // @ts-expect-error a key that names a group of texts does not compile either
    expect(translate('cockpit.header')).toBe('cockpit.header');
  });
});
