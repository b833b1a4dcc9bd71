// The image-plan dialog: the plan's key, and three tabs — the image skill per client (status,
// inject, restore, launch), the skill text to paste into other clients, and the request
// formats with the credit rule.
import { useMemo, useState } from 'react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { useI18n } from '@/i18n/use-i18n';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';
import { useImageSkills, type ImageSkills } from '../hooks/use-image-skills';
import { imagePlanInputs } from '../utils/image-plan-inputs';
import { curlRequest, examplePrompt, powershellRequest, pythonRequest, skillMarkdown } from '../utils/image-requests';
import { ClientIcon } from './client-icon';
import { CopyTextButton } from './copy-text-button';
import { DetectionPending } from './detection-pending';

const TABS = [
  { id: 'clients', label: 'cockpit.imagePlan.tabClients' },
  { id: 'skill', label: 'cockpit.imagePlan.tabSkill' },
  { id: 'api', label: 'cockpit.imagePlan.tabApi' },
] as const;

type TabId = (typeof TABS)[number]['id'];

/** The skill state lives in the dialog, not in this tab: a row's running operation stays
 *  marked when the user switches tabs and back. */
function ClientsTab({ skills }: { skills: ImageSkills }) {
  const { t } = useI18n();
  const clients = useAppStore((s) => s.clients);
  const detected = useAppStore((s) => s.clientsDetected);
  const launchingIds = useAppStore((s) => s.launchingClientIds);
  const launchClient = useAppStore((s) => s.launchClient);

  return (
    <div className="space-y-2.5">
      <p className="text-xs text-muted-foreground">
        {t('cockpit.imagePlan.clientsNote')}
      </p>
      <ul className="space-y-2">
        {clients.map((entry) => {
          const ready = skills.ready[entry.id] === true;
          const busy = skills.busy[entry.id] === true || launchingIds.includes(entry.id);
          return (
            <li key={entry.id} className="flex items-center gap-3 rounded-xl border p-3" data-testid={`skill-row-${entry.id}`} data-ready={String(ready)}>
              <ClientIcon clientId={entry.id} />
              <div className="min-w-0 flex-1">
                <div className="flex flex-wrap items-center gap-1.5 text-sm font-semibold">
                  {entry.name}
                  {!detected ? (
                    <DetectionPending />
                  ) : entry.installed ? (
                    <Badge tone="success">{t('cockpit.imagePlan.installed')}</Badge>
                  ) : (
                    <Badge tone="warning">{t('cockpit.imagePlan.notDetected')}</Badge>
                  )}
                  {ready && <Badge tone="primary">{t('cockpit.imagePlan.skillReady')}</Badge>}
                </div>
                <p className="mt-0.5 text-xs text-muted-foreground">
                  {entry.id === 'codex'
                    ? t('cockpit.imagePlan.codexLine')
                    : t('cockpit.imagePlan.otherLine', { name: entry.name })}
                </p>
              </div>
              <div className="flex shrink-0 gap-1.5">
                {ready && (
                  <Button variant="outline" size="sm" disabled={busy} title={t('cockpit.imagePlan.restoreTooltip')} onClick={() => void skills.restore(entry.id)}>
                    {t('cockpit.imagePlan.restore')}
                  </Button>
                )}
                <Button size="sm" disabled={busy} onClick={() => void skills.inject(entry.id)} data-testid={`skill-inject-${entry.id}`}>
                  {ready ? t('cockpit.imagePlan.reinject') : t('cockpit.imagePlan.inject')}
                </Button>
                {detected && entry.installed && (
                  <Button variant="secondary" size="sm" disabled={busy} title={t('cockpit.imagePlan.launchTooltip', { name: entry.name })} onClick={() => void launchClient(entry.id)}>
                    {t('cockpit.imagePlan.launch')}
                  </Button>
                )}
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function CodeBlock({ title, text, copyLabel, copiedLabel, testId }: { title: string; text: string; copyLabel: string; copiedLabel: string; testId: string }) {
  return (
    <div className="rounded-xl border" data-testid={testId}>
      <div className="flex items-center justify-between gap-2 border-b px-3 py-2 text-xs font-semibold">
        <span>{title}</span>
        <CopyTextButton text={text} label={copyLabel} copiedLabel={copiedLabel} />
      </div>
      <pre className="max-h-64 overflow-auto whitespace-pre-wrap break-all p-3 font-mono text-[11px] leading-relaxed select-text">
        {text}
      </pre>
    </div>
  );
}

export function ImagePlanDialog() {
  const planId = useAppStore((s) => s.imagePlanModalPlanId);
  const plans = useAppStore((s) => s.plans);
  const close = useAppStore((s) => s.closeImagePlanModal);
  const [tab, setTab] = useState<TabId>('clients');
  const open = planId !== null;
  const inputs = useMemo(() => imagePlanInputs(plans, planId), [plans, planId]);
  const skills = useImageSkills(open, inputs);
  const { t } = useI18n();

  if (!open) return null;
  const planName = plans.find((p) => p.id === planId)?.planName ?? '';
  const { gatewayUrl, apiKey } = inputs;

  return (
    <Dialog open onClose={close} className="max-w-3xl" labelledBy="image-plan-title" testId="image-plan-dialog">
      <div className="border-b p-5 pr-12">
        <div className="flex items-center gap-2">
          <h2 id="image-plan-title" className="text-lg font-bold">
            {t('cockpit.imagePlan.title')}
          </h2>
          <Badge tone="vip">GPT Image 2.5</Badge>
        </div>
        <p className="mt-1 text-xs text-muted-foreground">{t('cockpit.imagePlan.subtitle', { planName })}</p>
        <div className="mt-3 flex items-center gap-2">
          <label className="min-w-0 flex-1 text-xs">
            <span className="mb-1 flex items-center gap-2 font-medium">
              {t('cockpit.imagePlan.keyLabel')} <Badge tone="success">{t('cockpit.imagePlan.keyTag')}</Badge>
            </span>
            <input readOnly value={apiKey} className="w-full rounded-md border bg-muted px-2 py-1.5 font-mono text-xs" data-testid="image-plan-key" />
          </label>
          <div className="self-end">
            <CopyTextButton text={apiKey} label={t('cockpit.imagePlan.copyKey')} copiedLabel={t('cockpit.imagePlan.copied')} testId="copy-image-key" />
          </div>
        </div>
      </div>
      <div className="flex gap-1 border-b px-5 pt-2" role="tablist">
        {TABS.map((item) => (
          <button
            key={item.id}
            type="button"
            role="tab"
            aria-selected={tab === item.id}
            onClick={() => setTab(item.id)}
            className={cn('rounded-t-md px-3 py-2 text-xs font-medium', tab === item.id ? 'border-b-2 border-primary text-primary' : 'text-muted-foreground hover:text-foreground')}
          >
            {t(item.label)}
          </button>
        ))}
      </div>
      <div className="p-5">
        {tab === 'clients' && <ClientsTab skills={skills} />}
        {tab === 'skill' && (
          <div className="space-y-3">
            <p className="text-xs text-muted-foreground">
              {t('cockpit.imagePlan.skillNote')}
            </p>
            <CodeBlock
              title="SKILL.md (AI Image Generator)"
              text={skillMarkdown(gatewayUrl, apiKey, t)}
              copyLabel={t('cockpit.imagePlan.copySkill')}
              copiedLabel={t('cockpit.imagePlan.copiedSkill')}
              testId="skill-text"
            />
          </div>
        )}
        {tab === 'api' && (
          <div className="space-y-3 text-xs">
            <div className="flex flex-wrap items-center gap-2">
              <span className="font-semibold">{t('cockpit.imagePlan.pointsLabel')}</span>
              <span>
                {t('cockpit.imagePlan.pointsText')} <strong className="text-primary">{t('cockpit.imagePlan.pointsValue')}</strong>
                {t('cockpit.imagePlan.pointsNote')}
              </span>
              <Badge tone="primary">{t('cockpit.imagePlan.validity')}</Badge>
            </div>
            <CodeBlock title={t('cockpit.imagePlan.powershellTitle')} text={powershellRequest(gatewayUrl, apiKey, examplePrompt(t))} copyLabel={t('cockpit.imagePlan.copyCommand')} copiedLabel={t('cockpit.imagePlan.copied')} testId="request-powershell" />
            <CodeBlock title={t('cockpit.imagePlan.curlTitle')} text={curlRequest(gatewayUrl, apiKey, examplePrompt(t))} copyLabel={t('cockpit.imagePlan.copyCommand')} copiedLabel={t('cockpit.imagePlan.copied')} testId="request-curl" />
            <CodeBlock title={t('cockpit.imagePlan.pythonTitle')} text={pythonRequest(gatewayUrl, apiKey, examplePrompt(t))} copyLabel={t('cockpit.imagePlan.copyCode')} copiedLabel={t('cockpit.imagePlan.copied')} testId="request-python" />
          </div>
        )}
      </div>
      <div className="flex items-center justify-between gap-3 border-t px-5 py-3 text-xs text-muted-foreground">
        <span>{t('cockpit.imagePlan.footer')}</span>
        <Button size="sm" onClick={close}>
          {t('cockpit.imagePlan.gotIt')}
        </Button>
      </div>
    </Dialog>
  );
}
