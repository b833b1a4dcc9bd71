// The store's tabs, their plans and the texts by language.
import { describe, expect, it } from 'vitest';
import { builtInStorePlans, type StorePlan } from './store-plan-catalogue';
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
  const plan: StorePlan = {
    ...builtIn[0]!,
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

  it('English falls back to the Chinese texts the plan lacks', () => {
    expect(planTexts(builtIn[1]!, 'en-US')).toMatchObject({ name: builtIn[1]!.name, desc: builtIn[1]!.desc });
  });

  it.each([
    ['store_plan_mega_pack', 'cockpit.plans.tierEnterprise'],
    ['sub_plan_claude37_daily', 'cockpit.plans.dayTier'],
    ['sub_plan_gpt4o_weekly', 'cockpit.plans.weekTier'],
    ['store_plan_boost', 'cockpit.plans.monthTier'],
  ])('%s is labelled %s', (id, key) => expect(tierLabel(builtIn.find((p) => p.id === id)!)).toBe(key));
});
