// One plan as a card: badges and expiry, its actions (refresh, renew, launch or image dialog,
// dismiss when expired), its quota windows or image credits, its key and its models.
import { BellOff, Image as ImageIcon, Play, RefreshCw, RotateCcw, Star } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { localDateTime } from '@/i18n/format-date';
import { useI18n } from '@/i18n/use-i18n';
import { defaultTranslator, type Translator } from '@/i18n/translate';
import { useAppStore } from '@/stores/app-store';
import type { PlanRecord } from '@/types/account';
import { useMinBusy } from '../hooks/use-min-busy';
import { isImagePlan } from '../utils/map-subscription';
import { KeyRow } from './key-row';
import { ModelList } from './model-list';
import { CreditsPanel, QuotaRows } from './quota-rows';

const PERIOD_BADGE = { day: 'DAILY', week: 'PRO', month: 'PLUS', addon: 'PLUS' } as const;

const TIER_KEYS = ['cockpit.plans.monthTier', 'cockpit.plans.weekTier', 'cockpit.plans.dayTier'] as const;

/** The plan's tag: the built-in period tags ("PLUS 旗舰" …, also when the service sends them
 *  as its own) in the chosen language; any other tag as sent. */
export function tagLabelShown(tagLabel: string | undefined, t: Translator): string {
  const key = TIER_KEYS.find((candidate) => defaultTranslator(candidate) === tagLabel);
  return key ? t(key) : (tagLabel ?? '');
}

export function expiryLine(plan: PlanRecord, t: Translator, locale: string): string {
  if (plan.expireDaysLeft === 9999) return t('cockpit.planCard.longTerm');
  const date = localDateTime(plan.rawExpireTimeFormatted, locale, plan.expireTimeFormatted ?? '');
  if (plan.isExpired) return t('cockpit.planCard.expiresExpired', { date });
  return t('cockpit.planCard.expiresIn', { date, days: plan.expireDaysLeft ?? 0 });
}

export function PlanCard({ plan }: { plan: PlanRecord }) {
  const { t, locale } = useI18n();
  const isDefault = useAppStore((s) => s.defaultPlanId === plan.id);
  const setDefaultPlan = useAppStore((s) => s.setDefaultPlan);
  const loadUserSubscriptions = useAppStore((s) => s.loadUserSubscriptions);
  const dismissExpiredPlan = useAppStore((s) => s.dismissExpiredPlan);
  const openWalletDialog = useAppStore((s) => s.openWalletDialog);
  const openLaunchModal = useAppStore((s) => s.openLaunchModal);
  const openImagePlanModal = useAppStore((s) => s.openImagePlanModal);
  const refresh = useMinBusy(() => loadUserSubscriptions());
  const image = isImagePlan(plan);
  const renew = () => openWalletDialog({ kind: 'renew', planId: plan.id });

  return (
    <Card className="space-y-5 p-6" data-testid="plan-card" data-plan-id={plan.id}>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <div className="flex flex-wrap items-center gap-2">
            <Badge tone={image ? 'primary' : 'vip'} className="tracking-wide">
              <span data-testid="plan-badge">{image ? 'IMAGE' : PERIOD_BADGE[plan.periodType]}</span>
            </Badge>
            <h2 className="truncate text-lg font-semibold" data-testid="plan-name">
              {plan.planName}
            </h2>
            <Badge tone="neutral">{image ? t('cockpit.planCard.imageTag') : tagLabelShown(plan.tagLabel, t)}</Badge>
            {isDefault ? (
              <Badge tone="success" className="gap-1">
                <Star className="h-3 w-3 fill-current" />
                <span data-testid="plan-default-badge">{t('cockpit.planCard.isDefault')}</span>
              </Badge>
            ) : (
              <Button size="sm" variant="outline" className="h-6 px-2 text-[11px]" title={t('cockpit.planCard.makeDefaultTooltip')} data-testid="plan-make-default" onClick={() => setDefaultPlan(plan.id)}>
                {t('cockpit.planCard.makeDefault')}
              </Button>
            )}
          </div>
          <p className={plan.isExpired ? 'mt-1.5 text-sm text-destructive' : 'mt-1.5 text-sm text-muted-foreground'} data-testid="plan-expiry">
            {expiryLine(plan, t, locale)}
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Button size="sm" variant="outline" disabled={refresh.busy} data-testid="plan-refresh" onClick={() => void refresh.run()}>
            <RefreshCw className={refresh.busy ? 'h-3.5 w-3.5 animate-spin' : 'h-3.5 w-3.5'} />
            {t('cockpit.planCard.refreshQuota')}
          </Button>
          {plan.isExpired ? (
            <>
              <Button size="sm" variant="ghost" title={t('cockpit.planCard.dismiss')} aria-label={t('cockpit.planCard.dismiss')} data-testid="plan-dismiss" onClick={() => dismissExpiredPlan(plan.id)}>
                <BellOff className="h-3.5 w-3.5" />
              </Button>
              <Button size="sm" data-testid="plan-renew" onClick={renew}>
                <RotateCcw className="h-3.5 w-3.5" />
                {t('cockpit.planCard.renewNow')}
              </Button>
            </>
          ) : (
            <>
              <Button size="sm" variant="outline" title={t('cockpit.planCard.renewTooltip')} data-testid="plan-renew" onClick={renew}>
                <RotateCcw className="h-3.5 w-3.5" />
                {t('cockpit.planCard.renew')}
              </Button>
              {image ? (
                <Button size="sm" data-testid="plan-image" onClick={() => openImagePlanModal(plan.id)}>
                  <ImageIcon className="h-3.5 w-3.5" />
                  {t('cockpit.planCard.useImagePlan')}
                </Button>
              ) : (
                <Button size="sm" data-testid="plan-launch" onClick={() => openLaunchModal(plan.id)}>
                  <Play className="h-3.5 w-3.5" />
                  {t('cockpit.planCard.launchClient')}
                </Button>
              )}
            </>
          )}
        </div>
      </div>
      {image ? <CreditsPanel plan={plan} /> : <QuotaRows plan={plan} />}
      {plan.apiKey && <KeyRow plan={{ ...plan, apiKey: plan.apiKey }} />}
      <ModelList plan={plan} />
    </Card>
  );
}
