// What the store shows of its plans: the category tabs that apply, the texts in the page's
// language and the tier label of a card.
import type { TranslationKey } from '@/i18n/translate';
import type { StorePlan } from './store-plan-catalogue';
import { builtInPeriod, builtInPlanTexts } from './built-in-plan-texts';

export type StoreTab = 'all' | 'month' | 'week' | 'day' | 'enterprise' | 'addon';

export const TAB_LABEL: Record<StoreTab, TranslationKey> = {
  all: 'cockpit.shop.catAll',
  month: 'cockpit.shop.catMonth',
  week: 'cockpit.shop.catWeek',
  day: 'cockpit.shop.catDay',
  enterprise: 'cockpit.shop.catEnterprise',
  addon: 'cockpit.shop.catAddon',
};

/** The four fixed tabs, then the enterprise and add-on tabs only when such plans exist. */
export function storeTabs(plans: StorePlan[]): StoreTab[] {
  const tabs: StoreTab[] = ['all', 'month', 'week', 'day'];
  if (plans.some((plan) => plan.category === 'enterprise')) tabs.push('enterprise');
  if (plans.some((plan) => plan.periodType === 'addon')) tabs.push('addon');
  return tabs;
}

export function plansOfTab(plans: StorePlan[], tab: StoreTab): StorePlan[] {
  switch (tab) {
    case 'all':
      return plans;
    case 'month':
      return plans.filter((plan) => plan.periodType === 'month' && plan.category !== 'enterprise');
    case 'addon':
      return plans.filter((plan) => plan.periodType === 'addon');
    case 'enterprise':
      return plans.filter((plan) => plan.category === 'enterprise');
    default:
      return plans.filter((plan) => plan.periodType === tab);
  }
}

/** Any locale whose code begins with "en" reads the English texts where the plan has them.
 *  The built-in plans (not the service's) read their own texts in every language. */
export function planTexts(plan: StorePlan, locale: string): { name: string; desc: string; features: string[]; period: string } {
  const english = locale.toLowerCase().startsWith('en');
  const builtIn = plan.fromCatalogue ? null : builtInPlanTexts(plan.id, locale);
  if (builtIn) return { ...builtIn, features: builtIn.features.slice(0, 3), period: builtInPeriod(plan.periodType, locale) ?? plan.period };
  return {
    period: plan.period,
    name: (english && plan.name_en) || plan.name,
    desc: (english && plan.desc_en) || plan.desc,
    features: (english && plan.features_en?.length ? plan.features_en : plan.features).slice(0, 3),
  };
}

export function tierLabel(plan: StorePlan): TranslationKey {
  if (plan.tier === 'UNLIMITED') return 'cockpit.plans.tierEnterprise';
  if (plan.periodType === 'day') return 'cockpit.plans.dayTier';
  if (plan.periodType === 'week') return 'cockpit.plans.weekTier';
  return 'cockpit.plans.monthTier';
}
