// The page-wide language and displayed brand name, with change subscriptions so that every
// screen draws again when either changes. The locale persists in local storage.
import { StorageKeys, readText, writeText } from '@/lib/storage';

const BUILT_IN_BRAND = 'Zarvo AI';
const CODES = ['zh-CN', 'zh-TW', 'en-US'];

function storedLocale(): string {
  const value = readText(StorageKeys.locale);
  return value && CODES.includes(value) ? value : 'zh-CN';
}

let locale = storedLocale();
let brandName = BUILT_IN_BRAND;
let version = 0;
const listeners = new Set<() => void>();

function notify(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

export function getLocale(): string {
  return locale;
}

export function getBrandName(): string {
  return brandName;
}

/** Switches the language, stores it and redraws the subscribers; the current one is a no-op. */
export function setLocale(code: string): void {
  if (code === locale || !CODES.includes(code)) return;
  locale = code;
  writeText(StorageKeys.locale, code);
  document.documentElement.lang = code;
  notify();
}

/** Replaces the displayed brand name; empty or blank names are ignored. */
export function setBrandName(name: string | null | undefined): void {
  if (!name || !name.trim() || name === brandName) return;
  brandName = name;
  notify();
}

export function subscribeLocale(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function localeVersion(): number {
  return version;
}

/** Re-reads the stored locale and restores the built-in brand (a fresh page start in tests). */
export function resetLocaleState(): void {
  locale = storedLocale();
  brandName = BUILT_IN_BRAND;
  notify();
}
