// What the image-plan dialog configures clients with: the image plan's key (a placeholder
// when it has none), the built-in gateway, and a text model from another plan for the agent.
import { settings } from '@/config/settings';
import type { PlanRecord } from '@/types/account';

export const KEY_PLACEHOLDER = 'sk-your-image-plan-key';

export interface ImagePlanInputs {
  apiKey: string;
  gatewayUrl: string;
  defaultTextModel: string | null;
}

export function imagePlanInputs(plans: readonly PlanRecord[], planId: string | null): ImagePlanInputs {
  const plan = plans.find((p) => p.id === planId);
  const textPlan = plans.find((p) => p.id !== planId && (p.modality === 'text' || !p.id.includes('image'))) ?? plans[0];
  return {
    apiKey: plan?.apiKey || KEY_PLACEHOLDER,
    gatewayUrl: settings.defaultGatewayBaseUrl,
    defaultTextModel: textPlan?.supportedModels?.[0]?.id ?? null,
  };
}
