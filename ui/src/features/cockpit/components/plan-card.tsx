// One plan as a card: badges and expiry, its actions (refresh, renew, launch or image dialog,
// dismiss when expired), its quota windows or image credits, its key and its models.
import { BellOff, Image as ImageIcon, Play, RefreshCw, RotateCcw, Star } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { useAppStore } from '@/stores/app-store';
import type { PlanRecord } from '@/types/account';
import { useMinBusy } from '../hooks/use-min-busy';
import { isImagePlan } from '../utils/map-subscription';
import { KeyRow } from './key-row';
import { ModelList } from './model-list';
import { CreditsPanel, QuotaRows } from './quota-rows';

const PERIOD_BADGE = { day: 'DAILY', week: 'PRO', month: 'PLUS', addon: 'PLUS' } as const;

export function expiryLine(plan: PlanRecord): string {
  if (plan.expireDaysLeft === 9999) return '长期有效';
  if (plan.isExpired) return `到期: ${plan.expireTimeFormatted} (已过期)`;
  return `到期: ${plan.expireTimeFormatted} (${plan.expireDaysLeft}天)`;
}

export function PlanCard({ plan }: { plan: PlanRecord }) {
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
            <Badge tone="neutral">{image ? '🖼️ 生图专属' : plan.tagLabel}</Badge>
            {isDefault ? (
              <Badge tone="success" className="gap-1">
                <Star className="h-3 w-3 fill-current" />
                <span data-testid="plan-default-badge">默认</span>
              </Badge>
            ) : (
              <Button size="sm" variant="outline" className="h-6 px-2 text-[11px]" title="设为本机默认" data-testid="plan-make-default" onClick={() => setDefaultPlan(plan.id)}>
                设为默认
              </Button>
            )}
          </div>
          <p className={plan.isExpired ? 'mt-1.5 text-sm text-destructive' : 'mt-1.5 text-sm text-muted-foreground'} data-testid="plan-expiry">
            {expiryLine(plan)}
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Button size="sm" variant="outline" disabled={refresh.busy} data-testid="plan-refresh" onClick={() => void refresh.run()}>
            <RefreshCw className={refresh.busy ? 'h-3.5 w-3.5 animate-spin' : 'h-3.5 w-3.5'} />
            刷新额度
          </Button>
          {plan.isExpired ? (
            <>
              <Button size="sm" variant="ghost" title="不再提醒" aria-label="不再提醒" data-testid="plan-dismiss" onClick={() => dismissExpiredPlan(plan.id)}>
                <BellOff className="h-3.5 w-3.5" />
              </Button>
              <Button size="sm" data-testid="plan-renew" onClick={renew}>
                <RotateCcw className="h-3.5 w-3.5" />
                立即续费
              </Button>
            </>
          ) : (
            <>
              <Button size="sm" variant="outline" title="为该套餐办理续期 (原 API Key 保持不变)" data-testid="plan-renew" onClick={renew}>
                <RotateCcw className="h-3.5 w-3.5" />
                续费
              </Button>
              {image ? (
                <Button size="sm" data-testid="plan-image" onClick={() => openImagePlanModal(plan.id)}>
                  <ImageIcon className="h-3.5 w-3.5" />
                  使用图片套餐
                </Button>
              ) : (
                <Button size="sm" data-testid="plan-launch" onClick={() => openLaunchModal(plan.id)}>
                  <Play className="h-3.5 w-3.5" />
                  启动客户端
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
