// The store's plan mapping: cycles, tiers and categories, prices and the default texts, and
// the built-in list that fills every tab.
import { describe, expect, it } from 'vitest';
import { builtInStorePlans, mapStorePlan } from './store-plan-catalogue';

describe('mapStorePlan', () => {
  it.each([
    [{ billing_cycle: 'Daily' }, 'day', 'day', '/ day'],
    [{ billing_cycle: 'WEEKLY', duration_days: 30 }, 'week', 'week', '/ week'],
    [{ billing_cycle: 'quarterly' }, 'month', 'month', '/ month'],
    [{ duration_days: 0.5 }, 'day', 'day', '/ day'],
    [{ duration_days: '7' }, 'week', 'week', '/ week'],
    [{ duration_days: 30 }, 'month', 'month', '/ month'],
    [{ duration_days: null }, 'month', 'month', '/ month'],
    [{ billing_cycle: '', duration_days: 'soon' }, 'month', 'month', '/ month'],
    [{ billing_cycle: 'addon' }, 'addon', 'addon', '/ pack'],
    [{ billing_cycle: 'ADDON', tier: 'UNLIMITED' }, 'addon', 'addon', '/ pack'],
    [{ billing_cycle: 'MONTHLY', plan_type: 'GEEK_4H' }, 'month', 'enterprise', '/ month'],
    [{ billing_cycle: 'WEEKLY', tier: 'UNLIMITED' }, 'week', 'week', '/ week'],
  ])('%j is period %s in category %s (%s)', (fields, periodType, category, period) => {
    const plan = mapStorePlan({ id: 'p', name: 'P', ...fields });
    expect(plan).toMatchObject({ periodType, category, period, recommended: periodType === 'month' });
  });

  it.each([
    [{ plan_type: 'GEEK_4H' }, 'UNLIMITED'],
    [{ tier: 'UNLIMITED' }, 'UNLIMITED'],
    [{ plan_type: 'PRO_5H', tier: 'PRO_4H' }, 'PRO_5H'],
    [{}, 'PRO_5H'],
  ])('%j has tier %s', (fields, tier) => expect(mapStorePlan({ id: 'p', name: 'P', ...fields }).tier).toBe(tier));

  it.each([
    [19.9, '$19.90'],
    ['7', '$7.00'],
    [undefined, '$0.00'],
    ['free', '$0.00'],
  ])('price %j reads %s', (price, shown) => expect(mapStorePlan({ id: 'p', name: 'P', price }).price).toBe(shown));

  it('fills missing texts with defaults naming the plan and its models', () => {
    const plan = mapStorePlan({ id: 7, name: '周卡', name_en: 'Week', allowed_model_ids: ['gpt-6', 'claude-5'], features: [] });
    expect(plan.id).toBe('7');
    expect(plan.desc).toBe('周卡 - 极速直连专线，充沛滑动配额保障。');
    expect(plan.desc_en).toBe('Week - High-availability dedicated route with dynamic rolling quota.');
    expect(plan.features[1]).toBe('覆盖 gpt-6 / claude-5');
    expect(plan.features).toHaveLength(4);
    expect(plan.features_en?.[1]).toBe('Covers gpt-6 / claude-5');

    const bare = mapStorePlan({ id: 'b', name: '日卡', allowed_model_ids: [] });
    expect(bare.desc_en).toBe('日卡 - High-availability dedicated route with dynamic rolling quota.');
    expect(bare.features[1]).toBe('覆盖 GPT-6 / Claude 5 / DeepSeek');
  });

  it('keeps the texts the service sends', () => {
    const plan = mapStorePlan({
      id: 'p',
      name: 'P',
      description: '说明',
      description_en: 'About',
      features: ['一', 2, '二'],
      features_en: ['one'],
    });
    expect(plan).toMatchObject({ desc: '说明', desc_en: 'About', features: ['一', '二'], features_en: ['one'] });
  });
});

describe('built-in list', () => {
  it('holds eight plans that fill every category, one recommended', () => {
    const plans = builtInStorePlans();
    const byCategory = (category: string) => plans.filter((plan) => plan.category === category).map((plan) => plan.id);
    expect(plans).toHaveLength(8);
    expect(byCategory('month')).toEqual(['sub_plan_dual_monthly', 'sub_plan_deepseek_monthly']);
    expect(byCategory('week')).toEqual(['sub_plan_gpt4o_weekly']);
    expect(byCategory('day')).toEqual(['sub_plan_claude37_daily']);
    expect(byCategory('enterprise')).toEqual(['store_plan_unlimited', 'store_plan_team']);
    expect(byCategory('addon')).toEqual(['store_plan_boost', 'store_plan_mega_pack']);
    expect(plans.filter((plan) => plan.recommended).map((plan) => plan.id)).toEqual(['sub_plan_dual_monthly']);
  });
});

it.each([
  [{ billing_cycle: 'weekly' }, 'week'],
  [{ duration_days: 7 }, 'week'],
  [{ duration_days: 1 }, 'day'],
  [{}, 'month'],
])('a service plan %j is a %s plan', (fields, period) => {
  const plan = mapStorePlan({ id: 'p', name: 'P', price: 19.9, ...fields });
  expect(plan.periodType).toBe(period);
  expect(plan.price).toBe('$19.90');
  expect(plan.recommended).toBe(period === 'month');
});
