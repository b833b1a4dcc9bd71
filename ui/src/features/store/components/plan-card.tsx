// One plan of the store: tier label, recommendation, name, price, description, the first three
// features and the button that opens its checkout.
import { Check, Sparkles } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Card } from '@/components/ui/card';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import type { StorePlan } from '../utils/store-plan-catalogue';
import { planTexts, tierLabel } from '../utils/store-view';

export function PlanCard({ plan, onSubscribe }: { plan: StorePlan; onSubscribe: () => void }) {
  const { t, locale } = useI18n();
  const texts = planTexts(plan, locale);
  return (
    <Card
      className={cn('flex flex-col p-5', plan.recommended && 'border-primary/60 ring-1 ring-primary/30')}
      data-testid={`store-plan-${plan.id}`}
    >
      <div className="flex items-center justify-between gap-2">
        <Badge tone={plan.tier === 'UNLIMITED' ? 'vip' : 'primary'}>{t(tierLabel(plan))}</Badge>
        {plan.recommended ? (
          <Badge tone="warning">
            <Sparkles className="h-3 w-3" aria-hidden />
            {t('cockpit.shop.popular')}
          </Badge>
        ) : null}
      </div>
      <h3 className="mt-3 text-base font-semibold leading-snug" data-testid="store-plan-name">
        {texts.name}
      </h3>
      <div className="mt-2 flex items-baseline gap-1">
        <span className="text-2xl font-bold tracking-tight">{plan.price}</span>
        <span className="text-sm text-muted-foreground">{texts.period}</span>
      </div>
      <p className="mt-2 text-sm leading-relaxed text-muted-foreground">{texts.desc}</p>
      <ul className="mt-3 flex-1 space-y-1.5 text-sm">
        {texts.features.map((feature) => (
          <li key={feature} className="flex gap-2">
            <Check className="mt-0.5 h-4 w-4 shrink-0 text-success" aria-hidden />
            <span>{feature}</span>
          </li>
        ))}
      </ul>
      <Button className="mt-4 w-full" onClick={onSubscribe} data-testid="store-subscribe">
        {t('cockpit.shop.subscribe')}
      </Button>
    </Card>
  );
}
