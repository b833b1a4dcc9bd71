// What the image-plan dialog configures clients with: the image plan's key (the examples show
// a placeholder when it has none, and nothing is installed then), the built-in gateway, and a
// text model from another plan for the agent.
import { settings } from '@/config/settings';
import type { PlanRecord } from '@/types/account';
import { usableKey } from './plan-choice';

export const KEY_PLACEHOLDER = 'sk-your-image-plan-key';

export interface ImagePlanInputs {
  /** The key the dialog shows and its examples use. */
  apiKey: string;
  /** The key a skill install writes; null when the plan has none. */
  planKey: string | null;
  gatewayUrl: string;
  defaultTextModel: string | null;
}

export function imagePlanInputs(plans: readonly PlanRecord[], planId: string | null): ImagePlanInputs {
  const plan = plans.find((p) => p.id === planId);
  const textPlan = plans.find((p) => p.id !== planId && (p.modality === 'text' || !p.id.includes('image'))) ?? plans[0];
  const planKey = usableKey(plan?.apiKey);
  return {
    apiKey: planKey ?? KEY_PLACEHOLDER,
    planKey,
    gatewayUrl: settings.defaultGatewayBaseUrl,
    defaultTextModel: textPlan?.supportedModels?.[0]?.id ?? null,
  };
}
