// The top-up amounts offered on the recharge screen, their labels and bonuses, and what a
// custom amount typed by the user comes to.
import type { TranslationKey } from '@/i18n/translate';

export interface RechargePreset {
  amount: number;
  label: TranslationKey;
  bonus: number;
  hot?: boolean;
}

export const RECHARGE_PRESETS: readonly RechargePreset[] = [
  { amount: 10, label: 'cockpit.walletRecharge.trial', bonus: 0 },
  { amount: 20, label: 'cockpit.walletRecharge.standard', bonus: 0 },
  { amount: 50, label: 'cockpit.walletRecharge.advanced', bonus: 2 },
  { amount: 100, label: 'cockpit.walletRecharge.recommended', bonus: 5, hot: true },
  { amount: 200, label: 'cockpit.walletRecharge.geek', bonus: 15 },
  { amount: 500, label: 'cockpit.walletRecharge.team', bonus: 50 },
];

export const INITIAL_PRESET = 50;

/** Keeps what an amount may contain while typing: digits and points. */
export function cleanAmountInput(text: string): string {
  return text.replace(/[^\d.]/g, '');
}

/** The amount and bonus in effect: a non-empty custom amount replaces the preset and earns the bonus of a preset of the same amount. */
export function effectiveAmount(preset: number, custom: string): { amount: number; bonus: number } {
  const parsed = custom === '' ? preset : Number.parseFloat(custom);
  const amount = Number.isFinite(parsed) && parsed > 0 ? parsed : 0;
  return { amount, bonus: RECHARGE_PRESETS.find((item) => item.amount === amount)?.bonus ?? 0 };
}
