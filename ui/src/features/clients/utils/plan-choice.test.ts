// Which plan a client gets: the launch's plan, the plan the launch dialog shows, and the plan
// the background sync writes.
import { describe, expect, it } from 'vitest';
import { model, plan } from '@/test/client-fixtures';
import type { PlanRecord } from '@/types/account';
import { chooseLaunchPlan, launchDialogPlan, pickSyncPlan } from './plan-choice';

describe('plan choice', () => {
  const text1 = plan('month_pro');
  const image = plan('plan_image', { modality: 'image', supportedModels: [model('gpt-image-2.5')] });
  const text2 = plan('week_pro');

  it.each([
    ['asked text plan', [image, text1, text2], 'week_pro', 'week_pro'],
    ['image plan asked: first text plan', [image, text1], 'plan_image', 'month_pro'],
    ['unknown id: first text plan', [image, text1], 'gone', 'month_pro'],
    ['only image plans: the asked one', [image], 'plan_image', 'plan_image'],
    ['nothing fits: the first plan', [image], 'gone', 'plan_image'],
    ['no plans', [], 'x', undefined],
  ])('launch: %s', (_name, plans, asked, expected) => {
    expect(chooseLaunchPlan(plans, asked)?.id).toBe(expected);
  });

  it('launch dialog shows a text plan for an image plan selection, else the first plan', () => {
    expect(launchDialogPlan([image, text1], 'plan_image')?.id).toBe('month_pro');
    expect(launchDialogPlan([image, text1], null)?.id).toBe('month_pro');
    expect(launchDialogPlan([text2, text1], null)?.id).toBe('week_pro');
    expect(launchDialogPlan([image], null)?.id).toBe('plan_image');
  });

  it.each([
    ['default plan', [text1, text2], 'week_pro', 'week_pro'],
    ['first unexpired when the default is missing', [{ ...text1, isExpired: true }, text2], 'gone', 'week_pro'],
    ['first eligible when all expired', [{ ...text1, isExpired: true }], null, 'month_pro'],
    ['keyless and image-only plans are skipped', [{ ...text1, apiKey: '' }, image, text2], null, 'week_pro'],
    ['a plan whose every model draws images is image-only', [plan('p', { supportedModels: [model('DALL-E-3'), model('x-image')] })], null, undefined],
    ['video plans are skipped', [plan('v', { modality: 'video' })], null, undefined],
    ['a plan without text models is skipped', [plan('e', { supportedModels: [] })], null, undefined],
  ])('sync: %s', (_name, plans, defaultId, expected) => {
    expect(pickSyncPlan(plans as PlanRecord[], defaultId)?.id).toBe(expected);
  });
});
