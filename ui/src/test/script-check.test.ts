// The script check itself and the three text tables: what it flags and leaves alone, its two
// character lists kept complete against the zh-CN table, and the English and Traditional
// tables free of Simplified text.
import { describe, expect, it } from 'vitest';
import { enUS } from '@/i18n/locales/en-US';
import { zhCN } from '@/i18n/locales/zh-CN';
import { zhTW } from '@/i18n/locales/zh-TW';
import { ALSO_TRADITIONAL, SIMPLIFIED_ONLY, isWrongScript, ownPart, serviceStringsForCut } from './script-check';

/** Every text of a table with its dotted key. */
function texts(table: unknown, prefix = ''): [string, string][] {
  if (typeof table === 'string') return [[prefix, table]];
  return Object.entries(table as Record<string, unknown>).flatMap(([key, value]) => texts(value, prefix ? `${prefix}.${key}` : key));
}

const HAN = /[\u3400-\u9fff]/gu;
const hanOf = (table: unknown) => new Set(texts(table).flatMap(([, text]) => text.match(HAN) ?? []));

describe('script check', () => {
  it.each([
    ['en-US', 'Refresh quota', false],
    ['en-US', '刷新额度', true],
    ['en-US', 'Expires: 2027/01/05 (18 d left)', false],
    ['en-US', 'Redeem【code】', true],
    ['en-US', 'Price：$2', true],
    ['zh-TW', '重新整理額度', false],
    ['zh-TW', '刷新额度', true],
    ['zh-TW', '重置 1 次 · 兑换 2 次', true],
    ['zh-TW', '台灣 後台 方案', false],
  ] as const)('%s: %j is in the wrong script: %s', (locale, text, wrong) => {
    expect(isWrongScript(text, locale)).toBe(wrong);
  });

  it('cuts the service strings out, the longer first, so only what the page wrote is judged', () => {
    const cut = serviceStringsForCut(['极速畅享日卡', '日卡', 'plain', '极速畅享日卡']);
    expect(cut).toEqual(['极速畅享日卡', '日卡']);
    expect(isWrongScript(ownPart('Renew 极速畅享日卡 now', cut), 'en-US')).toBe(false);
    expect(isWrongScript(ownPart('续费 极速畅享日卡', cut), 'en-US')).toBe(true);
  });

  it('the two lists do not overlap', () => {
    expect([...SIMPLIFIED_ONLY].filter((char) => ALSO_TRADITIONAL.includes(char))).toEqual([]);
  });

  it('classifies every character that the Simplified table uses and the Traditional one never does', () => {
    const traditional = hanOf(zhTW);
    const unclassified = [...hanOf(zhCN)].filter((char) => !traditional.has(char) && !SIMPLIFIED_ONLY.includes(char) && !ALSO_TRADITIONAL.includes(char));
    expect(unclassified, 'add each to SIMPLIFIED_ONLY or ALSO_TRADITIONAL in script-check.ts').toEqual([]);
  });
});

describe('text tables', () => {
  it('the Traditional table holds no Simplified-only character', () => {
    const offending = texts(zhTW).filter(([, text]) => isWrongScript(text, 'zh-TW'));
    expect(offending).toEqual([]);
  });

  it('the English table holds no Chinese', () => {
    const offending = texts(enUS).filter(([, text]) => isWrongScript(text, 'en-US'));
    expect(offending).toEqual([]);
  });

  it('all three tables have the same keys', () => {
    const keys = (table: unknown) => texts(table).map(([key]) => key).sort();
    expect(keys(zhTW)).toEqual(keys(zhCN));
    expect(keys(enUS)).toEqual(keys(zhCN));
  });
});
