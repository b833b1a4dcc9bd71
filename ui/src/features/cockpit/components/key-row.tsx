// The plan's dedicated key on its card: masked, with copy and the way to the key dialog.
import { useCopy } from '@/hooks/use-copy';
import { Button } from '@/components/ui/button';
import { useI18n } from '@/i18n/use-i18n';
import { useAppStore } from '@/stores/app-store';
import type { PlanRecord } from '@/types/account';

export const maskCardKey = (key: string) => `${key.slice(0, 14)}${'•'.repeat(24)}`;

export function KeyRow({ plan }: { plan: PlanRecord & { apiKey: string } }) {
  const { t } = useI18n();
  const { copy, isCopied } = useCopy();
  const openApiKeyModal = useAppStore((s) => s.openApiKeyModal);
  return (
    <div className="flex items-center gap-2 rounded-lg border bg-background/60 px-3 py-2 text-sm" data-testid="key-row">
      <span className="shrink-0 text-muted-foreground">{t('cockpit.planCard.keyLabel')}</span>
      <code className="min-w-0 flex-1 truncate font-mono" data-testid="key-row-masked">
        {maskCardKey(plan.apiKey)}
      </code>
      <Button size="sm" variant="outline" data-testid="key-row-copy" onClick={() => void copy(plan.apiKey)}>
        {isCopied(plan.apiKey) ? t('cockpit.apiKeyModal.copied') : t('cockpit.apiKeyModal.copy')}
      </Button>
      <Button size="sm" variant="ghost" data-testid="key-row-view" onClick={() => openApiKeyModal(plan.id)}>
        {t('cockpit.apiKeyModal.showKey')}
      </Button>
    </div>
  );
}
