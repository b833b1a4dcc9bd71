// The store's tabs, their plans and the texts by language.
import { describe, expect, it } from 'vitest';
import { builtInStorePlans, type StorePlan } from './store-plan-catalogue';
import { isWrongScript } from '@/test/script-check';
import { planTexts, plansOfTab, storeTabs, tierLabel } from './store-view';

const builtIn = builtInStorePlans();
const textPlans = builtIn.filter((plan) => plan.category !== 'enterprise' && plan.periodType !== 'addon');

describe('tabs', () => {
  it.each([
    ['the built-in list', builtIn, ['all', 'month', 'week', 'day', 'enterprise', 'addon']],
    ['plain plans', textPlans, ['all', 'month', 'week', 'day']],
    ['no plans', [], ['all', 'month', 'week', 'day']],
  ])('%s shows %j', (_name, plans, tabs) => expect(storeTabs(plans)).toEqual(tabs));

  it.each([
    ['all', 8],
    ['month', 2],
    ['week', 1],
    ['day', 1],
    ['enterprise', 2],
    ['addon', 2],
  ] as const)('tab %s lists %d built-in plans', (tab, count) => expect(plansOfTab(builtIn, tab)).toHaveLength(count));
});

describe('texts', () => {
  // A plan as the service's catalogue sends it.
  const plan: StorePlan = {
    ...builtIn[0]!,
    fromCatalogue: true,
    name_en: 'Dual Monthly',
    desc_en: 'Both models',
    features: ['一', '二', '三', '四'],
    features_en: ['one', 'two', 'three', 'four'],
  };
  it.each([
    ['zh-CN', '双模月度尊享订阅', '一'],
    ['zh-TW', '双模月度尊享订阅', '一'],
    ['en-US', 'Dual Monthly', 'one'],
    ['en-GB', 'Dual Monthly', 'one'],
    ['EN', 'Dual Monthly', 'one'],
  ])('%s reads its own texts, three features', (locale, name, feature) => {
    const texts = planTexts(plan, locale);
    expect(texts.name).toContain(name);
    expect(texts.features[0]).toBe(feature);
    expect(texts.features).toHaveLength(3);
  });

  it('a service plan without English texts shows its own in English too', () => {
    const sent = { ...plan, name_en: undefined, desc_en: undefined, features_en: undefined };
    expect(planTexts(sent, 'en-US')).toMatchObject({ name: sent.name, desc: sent.desc, features: ['一', '二', '三'] });
  });

  it.each([
    ['zh-CN', 'Claude 3.7 & GPT-6 Astra 双模月度尊享订阅', '/ 月'],
    ['zh-TW', 'Claude 3.7 & GPT-6 Astra 雙模月度尊享訂閱', '/ 月'],
    ['en-US', 'Claude 3.7 & GPT-6 Astra Dual Monthly', '/ month'],
  ])('the built-in list is the page\'s own and reads %s in the language', (locale, name, period) => {
    expect(planTexts(builtIn[0]!, locale)).toMatchObject({ name, period });
  });

  it.each(['zh-TW', 'en-US'] as const)('every built-in plan has all its texts in %s, in the right script', (locale) => {
    for (const item of builtIn) {
      const texts = planTexts(item, locale);
      const shown = [texts.name, texts.desc, texts.period, ...texts.features];
      expect(shown.filter((text) => isWrongScript(text, locale)), item.id).toEqual([]);
      expect(texts.features).toHaveLength(3);
    }
  });

  it.each([
    ['store_plan_mega_pack', 'cockpit.plans.tierEnterprise'],
    ['sub_plan_claude37_daily', 'cockpit.plans.dayTier'],
    ['sub_plan_gpt4o_weekly', 'cockpit.plans.weekTier'],
    ['store_plan_boost', 'cockpit.plans.monthTier'],
  ])('%s is labelled %s', (id, key) => expect(tierLabel(builtIn.find((p) => p.id === id)!)).toBe(key));
});
