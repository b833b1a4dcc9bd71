// The language accessor of the screens: the current locale, setLocale, t (translate with the
// brand name first among the params), the locales and setBrandName. `tNow` serves the store's
// alerts, which have no screen.
import { useCallback, useSyncExternalStore } from 'react';
import { getBrandName, getLocale, localeVersion, setBrandName, setLocale, subscribeLocale } from './locale-state';
import { supportedLocales, translate, type LocaleCode, type TranslateParams, type TranslationKey } from './translate';

export function tNow(key: TranslationKey, params?: TranslateParams): string {
  return translate(key, getLocale(), params);
}

export function useI18n() {
  const version = useSyncExternalStore(subscribeLocale, localeVersion, localeVersion);
  const locale = getLocale() as LocaleCode;
  // `version` ties the callback to the latest locale and brand.
  const t = useCallback(
    (key: TranslationKey, params?: TranslateParams) => translate(key, getLocale(), { brand: getBrandName(), ...params }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [version],
  );
  return { locale, setLocale, t, supportedLocales, setBrandName, brandName: getBrandName() };
}
