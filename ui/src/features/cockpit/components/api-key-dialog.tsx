// The plan's key and the gateway addresses to configure other tools with: the key masked until
// revealed, copy and reset, both base URLs and two configuration examples. Opening it fetches
// the portal configuration again so the addresses are current.
import { useEffect, useState } from 'react';
import { Eye, EyeOff, KeyRound, Loader2, RotateCcw, ShieldCheck } from 'lucide-react';
import { Dialog } from '@/components/ui/dialog';
import { Button } from '@/components/ui/button';
import { useCopy } from '@/hooks/use-copy';
import { localDateTime } from '@/i18n/format-date';
import { useI18n } from '@/i18n/use-i18n';
import { resolveGatewayBaseUrl, sanitizeBaseUrl } from '@/lib/base-url';
import { useAppStore } from '@/stores/app-store';

const DAY_MS = 86_400_000;

function daysUntil(iso: string | undefined, fallback: number | undefined): number {
  const at = iso ? Date.parse(iso) : Number.NaN;
  if (Number.isNaN(at)) return fallback ?? 0;
  return Math.max(0, Math.ceil((at - Date.now()) / DAY_MS));
}

function UrlBlock({ label, tag, url, route }: { label: string; tag: string; url: string; route: string }) {
  const { t } = useI18n();
  const { copy, isCopied } = useCopy();
  return (
    <div className="space-y-1.5">
      <div className="flex items-center justify-between gap-2 text-sm">
        <span className="font-medium">{label}</span>
        <span className="rounded bg-muted px-1.5 py-0.5 text-[11px] text-muted-foreground">{tag}</span>
      </div>
      <div className="flex items-center gap-2 rounded-md border bg-background px-3 py-2">
        <code className="min-w-0 flex-1 truncate font-mono text-xs">{url}</code>
        <Button size="sm" variant="ghost" className="h-7" onClick={() => void copy(url)}>
          {isCopied(url) ? t('cockpit.apiKeyModal.copied') : t('cockpit.apiKeyModal.copy')}
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">{route}</p>
    </div>
  );
}

export function ApiKeyDialog() {
  const { t, locale } = useI18n();
  const open = useAppStore((s) => s.isApiKeyModalOpen);
  const plan = useAppStore((s) => s.plans.find((p) => p.id === s.selectedPlanForApiKey) ?? s.plans[0]);
  const brandBase = useAppStore((s) => s.brandSettings?.api_base_url);
  const close = useAppStore((s) => s.closeApiKeyModal);
  const fetchBrandSettings = useAppStore((s) => s.fetchBrandSettings);
  const resetPlanApiKey = useAppStore((s) => s.resetPlanApiKey);
  const { copy, isCopied } = useCopy();
  const [revealed, setRevealed] = useState(false);
  const [resetting, setResetting] = useState(false);

  useEffect(() => {
    if (open) void fetchBrandSettings();
  }, [open, fetchBrandSettings]);

  const url = sanitizeBaseUrl(brandBase) ?? resolveGatewayBaseUrl();
  const key = plan?.apiKey ?? '';
  const planName = plan?.planName ?? t('cockpit.plans.title');
  const short = `${key.slice(0, 10)}...`;

  const reset = async () => {
    if (!plan) return;
    setResetting(true);
    try {
      await resetPlanApiKey(plan.id);
    } finally {
      setResetting(false);
    }
  };

  return (
    <Dialog open={open} onClose={close} className="max-w-2xl" testId="api-key-dialog" closeLabel={t('common.close')}>
      <div className="space-y-5 p-6">
        <div className="flex items-start gap-3 pr-8">
          <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-accent text-accent-foreground">
            <KeyRound className="h-5 w-5" />
          </span>
          <div>
            <h2 className="text-lg font-semibold">
              {t('cockpit.apiKeyModal.title')} <span className="text-primary">· {planName}</span>
            </h2>
            <p className="text-sm text-muted-foreground">{t('cockpit.apiKeyModal.subtitle')}</p>
          </div>
        </div>
        {plan && (
          <p className="rounded-lg bg-accent/60 p-3 text-xs leading-relaxed text-accent-foreground">
            {t('cockpit.apiKeyModal.banner', { planName, expireTime: localDateTime(plan.rawExpireTimeFormatted, locale, plan.expireTimeFormatted ?? ''), days: daysUntil(plan.rawExpireTimeFormatted, plan.expireDaysLeft) })}
          </p>
        )}
        <div className="space-y-2">
          <div className="flex items-center justify-between gap-2 text-sm">
            <span className="font-medium">{t('cockpit.apiKeyModal.keyLabel')}</span>
            <span className="flex items-center gap-2">
              <span className="flex items-center gap-1 text-[11px] text-success">
                <span className="h-1.5 w-1.5 rounded-full bg-success" />
                {t('cockpit.apiKeyModal.keyTag')}
              </span>
              <Button size="sm" variant="outline" className="h-7" disabled={!plan || resetting} data-testid="api-key-reset" onClick={() => void reset()}>
                {resetting ? <Loader2 className="h-3.5 w-3.5 animate-spin" /> : <RotateCcw className="h-3.5 w-3.5" />}
                {t('cockpit.plans.resetBtn')}
              </Button>
            </span>
          </div>
          <div className="flex items-center gap-2 rounded-md border bg-background px-3 py-2">
            <input
              readOnly
              type={!key || revealed ? 'text' : 'password'}
              value={key || t('cockpit.planCard.missingKey')}
              data-testid="api-key-value"
              className="min-w-0 flex-1 bg-transparent font-mono text-sm outline-none"
              aria-label={t('cockpit.apiKeyModal.keyLabel')}
            />
            <button
              type="button"
              title={revealed ? t('cockpit.apiKeyModal.hideKey') : t('cockpit.apiKeyModal.showFullKey')}
              data-testid="api-key-reveal"
              onClick={() => setRevealed((v) => !v)}
              className="rounded-md p-1.5 text-muted-foreground hover:bg-muted hover:text-foreground"
            >
              {revealed ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
            </button>
            <Button size="sm" disabled={!key} data-testid="api-key-copy" onClick={() => void copy(key)}>
              {isCopied(key) ? t('cockpit.apiKeyModal.copied') : t('cockpit.apiKeyModal.copyKey')}
            </Button>
          </div>
          <p className="text-xs text-muted-foreground">{t('cockpit.apiKeyModal.keyDesc', { planName })}</p>
        </div>
        <UrlBlock label={t('cockpit.apiKeyModal.openAiUrlLabel')} tag={t('cockpit.apiKeyModal.openAiUrlTag')} url={url} route={t('cockpit.apiKeyModal.openAiRouteDesc', { url })} />
        <UrlBlock label={t('cockpit.apiKeyModal.claudeUrlLabel')} tag={t('cockpit.apiKeyModal.claudeUrlTag')} url={url} route={t('cockpit.apiKeyModal.claudeRouteDesc', { url })} />
        <div className="space-y-1 rounded-lg border bg-muted/40 p-3 font-mono text-xs">
          <p className="mb-1 font-sans text-sm font-medium">{t('cockpit.apiKeyModal.clientConfigRef')}</p>
          <p>
            <span className="text-muted-foreground">Cursor / VSCode:</span> Base URL: {url} · API Key: {short}
          </p>
          <p>
            <span className="text-muted-foreground">Claude Code CLI:</span> ANTHROPIC_BASE_URL: {url} · ANTHROPIC_AUTH_TOKEN: {short}
          </p>
        </div>
        <div className="flex items-center justify-between border-t pt-4">
          <span className="flex items-center gap-1.5 text-xs text-success">
            <ShieldCheck className="h-4 w-4" />
            {t('cockpit.apiKeyModal.gatewayReady')}
          </span>
          <Button onClick={close} data-testid="api-key-done">
            {t('cockpit.apiKeyModal.done')}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
