// translate: looks a dotted key up in the locale's table, puts the displayed brand name in
// place of "Velorium", and fills {placeholders} from the params in the order they were given.
import { enUS } from './locales/en-US';
import { zhCN, type TextTable } from './locales/zh-CN';
import { zhTW } from './locales/zh-TW';
import { getBrandName } from './locale-state';

export type LocaleCode = 'zh-CN' | 'zh-TW' | 'en-US';

export interface LocaleInfo {
  code: LocaleCode;
  label: string;
  nativeName: string;
}

export const supportedLocales: readonly LocaleInfo[] = [
  { code: 'zh-CN', label: '简体中文', nativeName: '简体中文' },
  { code: 'zh-TW', label: '繁體中文', nativeName: '繁體中文' },
  { code: 'en-US', label: 'English', nativeName: 'English' },
];

export const DEFAULT_LOCALE: LocaleCode = 'zh-CN';

const tables: Record<LocaleCode, TextTable> = { 'zh-CN': zhCN, 'zh-TW': zhTW, 'en-US': enUS };

export type TranslateParams = Record<string, string | number>;

/** `t` of the screens, handed to helpers that write texts in the chosen language. */
export type Translator = (key: TranslationKey, params?: TranslateParams) => string;

type KeyPaths<T, Prefix extends string = ''> = {
  [K in keyof T & string]: T[K] extends string ? `${Prefix}${K}` : KeyPaths<T[K], `${Prefix}${K}.`>;
}[keyof T & string];

/** Every dotted key of the zh-CN table that names a text: a mistyped key does not compile. */
export type TranslationKey = KeyPaths<typeof zhCN>;

/** The escape hatch for a key built at run time: checked only then, a key that names no text
 *  is shown as itself. */
export function dynamicKey(key: string): TranslationKey {
  return key as TranslationKey;
}

export function isLocaleCode(value: unknown): value is LocaleCode {
  return typeof value === 'string' && value in tables;
}

function lookup(table: unknown, key: string): string | null {
  let node: unknown = table;
  for (const step of key.split('.')) {
    // Own keys only: inherited names such as "constructor" are not texts.
    if (typeof node !== 'object' || node === null || !Object.hasOwn(node, step)) return null;
    node = (node as Record<string, unknown>)[step];
  }
  return typeof node === 'string' ? node : null;
}

/** Brand substitution and placeholders of one text, as translate applies them. */
export function fillText(text: string, brand: string, params?: TranslateParams): string {
  let result = brand && brand !== 'Velorium' ? text.split('Velorium').join(brand) : text;
  for (const [name, value] of Object.entries(params ?? {})) {
    result = result.split(`{${name}}`).join(String(value));
  }
  return result.split('{brand}').join(brand);
}

export function translate(key: TranslationKey, locale: string = DEFAULT_LOCALE, params?: TranslateParams): string {
  const table = isLocaleCode(locale) ? tables[locale] : tables[DEFAULT_LOCALE];
  const text = lookup(table, key);
  if (text === null) return key;
  const brand = params?.brand !== undefined ? String(params.brand) : getBrandName();
  return fillText(text, brand, params);
}

/** Texts of the default language, for helpers called without a screen's `t`. */
export const defaultTranslator: Translator = (key, params) => translate(key, DEFAULT_LOCALE, params);
