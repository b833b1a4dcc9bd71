// Which plan a client is configured with: image plans are skipped for text clients, the
// models a plan hands to injection, and the plan the background sync writes.
import type { PlanRecord } from '@/types/account';
import type { InjectedModelItem } from '@/types/native';

/** A plan that only serves images, as the launch choices see it. */
export function isImagePlan(plan: PlanRecord): boolean {
  return plan.modality === 'image' || plan.id.includes('image');
}

function isTextPlan(plan: PlanRecord): boolean {
  return plan.modality === 'text' || (!plan.id.includes('image') && plan.modality !== 'image');
}

/** The first of the keys that is not blank, trimmed; null when every one is blank. A blank
 *  key is never handed to a client: it would only turn every request away. */
export function usableKey(...keys: ReadonlyArray<string | null | undefined>): string | null {
  for (const key of keys) {
    const trimmed = key?.trim();
    if (trimmed) return trimmed;
  }
  return null;
}

export function firstTextPlan(plans: readonly PlanRecord[]): PlanRecord | undefined {
  return plans.find(isTextPlan);
}

/** The plan a launch uses: the asked one unless missing or an image plan; then the first
 *  text plan; then the asked one anyway; then the first plan. */
export function chooseLaunchPlan(plans: readonly PlanRecord[], planId: string | null | undefined): PlanRecord | undefined {
  const asked = planId ? plans.find((plan) => plan.id === planId) : undefined;
  if (asked && !isImagePlan(asked)) return asked;
  return firstTextPlan(plans) ?? asked ?? plans[0];
}

/** The plan the launch dialog shows: the selected one unless it is an image plan, else the
 *  first plan that is not, else the first plan. */
export function launchDialogPlan(plans: readonly PlanRecord[], selectedId: string | null): PlanRecord | undefined {
  const selected = selectedId ? plans.find((plan) => plan.id === selectedId) : plans[0];
  if (selected && !isImagePlan(selected)) return selected;
  return plans.find((plan) => !isImagePlan(plan)) ?? plans[0];
}

export function toModelItems(plan: PlanRecord | undefined): InjectedModelItem[] {
  return (plan?.supportedModels ?? []).map((model) => ({ id: model.id, name: model.name || model.id }));
}

export function isImageModelId(id: string): boolean {
  const lower = id.toLowerCase();
  return lower.includes('image') || lower.includes('dall-e');
}

function isImageOnly(plan: PlanRecord): boolean {
  if (plan.modality === 'image' || plan.modality === 'video') return true;
  const models = plan.supportedModels ?? [];
  return models.length > 0 && models.every((model) => isImageModelId(model.id));
}

export function textModelItems(plan: PlanRecord): InjectedModelItem[] {
  return toModelItems(plan).filter((model) => !isImageModelId(model.id));
}

/** The plan whose key the background sync writes: among keyed plans with at least one text
 *  model, the default plan, else the first unexpired one, else the first. */
export function pickSyncPlan(plans: readonly PlanRecord[], defaultPlanId: string | null): PlanRecord | undefined {
  const eligible = plans.filter((plan) => usableKey(plan.apiKey) !== null && !isImageOnly(plan) && textModelItems(plan).length > 0);
  return (
    (defaultPlanId ? eligible.find((plan) => plan.id === defaultPlanId) : undefined) ??
    eligible.find((plan) => !plan.isExpired) ??
    eligible[0]
  );
}
