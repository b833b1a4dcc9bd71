// The image-plan dialog: the plan's key, and three tabs — the image skill per client (status,
// inject, restore, launch), the skill text to paste into other clients, and the request
// formats with the credit rule.
import { useMemo, useState } from 'react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { cn } from '@/lib/cn';
import { useAppStore } from '@/stores/app-store';
import { useImageSkills, type ImageSkills } from '../hooks/use-image-skills';
import { imagePlanInputs } from '../utils/image-plan-inputs';
import { curlRequest, powershellRequest, pythonRequest, skillMarkdown } from '../utils/image-requests';
import { ClientIcon } from './client-icon';
import { CopyTextButton } from './copy-text-button';
import { DetectionPending } from './detection-pending';

const TABS = [
  { id: 'clients', label: '支持客户端 (一键注入技能)' },
  { id: 'skill', label: '第三方客户端 (复制 Markdown 技能)' },
  { id: 'api', label: 'API 规格与点数说明' },
] as const;

type TabId = (typeof TABS)[number]['id'];

/** The skill state lives in the dialog, not in this tab: a row's running operation stays
 *  marked when the user switches tabs and back. */
function ClientsTab({ skills }: { skills: ImageSkills }) {
  const clients = useAppStore((s) => s.clients);
  const detected = useAppStore((s) => s.clientsDetected);
  const launchingIds = useAppStore((s) => s.launchingClientIds);
  const launchClient = useAppStore((s) => s.launchClient);

  return (
    <div className="space-y-2.5">
      <p className="text-xs text-muted-foreground">
        一键为本机客户端注入生图技能与网关配置，之后在客户端里直接用自然语言描述想要的画面即可出图。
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
                    <Badge tone="success">已安装</Badge>
                  ) : (
                    <Badge tone="warning">未检测到</Badge>
                  )}
                  {ready && <Badge tone="primary">生图技能就绪</Badge>}
                </div>
                <p className="mt-0.5 text-xs text-muted-foreground">
                  {entry.id === 'codex'
                    ? '注入 config.toml 环境与 ~/.codex/skills 原生生图技能'
                    : `自动在 ${entry.name} 技能目录注入免依赖生图脚本`}
                </p>
              </div>
              <div className="flex shrink-0 gap-1.5">
                {ready && (
                  <Button variant="outline" size="sm" disabled={busy} title="清理生图技能并恢复默认配置" onClick={() => void skills.restore(entry.id)}>
                    恢复配置
                  </Button>
                )}
                <Button size="sm" disabled={busy} onClick={() => void skills.inject(entry.id)} data-testid={`skill-inject-${entry.id}`}>
                  {ready ? '重新注入' : '注入生图技能'}
                </Button>
                {detected && entry.installed && (
                  <Button variant="secondary" size="sm" disabled={busy} title={`拉起 ${entry.name}`} onClick={() => void launchClient(entry.id)}>
                    拉起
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
      <pre className="max-h-64 overflow-auto whitespace-pre-wrap break-all p-3 font-mono text-[11px] leading-relaxed select-text">{text}</pre>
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

  if (!open) return null;
  const planName = plans.find((p) => p.id === planId)?.planName ?? '';
  const { gatewayUrl, apiKey } = inputs;

  return (
    <Dialog open onClose={close} className="max-w-3xl" labelledBy="image-plan-title" testId="image-plan-dialog">
      <div className="border-b p-5 pr-12">
        <div className="flex items-center gap-2">
          <h2 id="image-plan-title" className="text-lg font-bold">
            图片生成套餐使用指南
          </h2>
          <Badge tone="vip">GPT Image 2.5</Badge>
        </div>
        <p className="mt-1 text-xs text-muted-foreground">{planName} · 纯点数无限流通道 · 丰富客户端生态一键注入</p>
        <div className="mt-3 flex items-center gap-2">
          <label className="min-w-0 flex-1 text-xs">
            <span className="mb-1 flex items-center gap-2 font-medium">
              图片套餐专属 API Key <Badge tone="success">免 5 小时滑动限流</Badge>
            </span>
            <input readOnly value={apiKey} className="w-full rounded-md border bg-muted px-2 py-1.5 font-mono text-xs" data-testid="image-plan-key" />
          </label>
          <div className="self-end">
            <CopyTextButton text={apiKey} label="复制密钥" copiedLabel="已复制" testId="copy-image-key" />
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
            {item.label}
          </button>
        ))}
      </div>
      <div className="p-5">
        {tab === 'clients' && <ClientsTab skills={skills} />}
        {tab === 'skill' && (
          <div className="space-y-3">
            <p className="text-xs text-muted-foreground">
              Cursor、Chatbox、Cherry Studio 等不支持文件注入的客户端：复制下面的技能内容，粘贴为该客户端的系统提示词或自定义技能即可出图。
            </p>
            <CodeBlock
              title="SKILL.md (AI Image Generator)"
              text={skillMarkdown(gatewayUrl, apiKey)}
              copyLabel="复制技能 Prompt"
              copiedLabel="已复制技能内容"
              testId="skill-text"
            />
          </div>
        )}
        {tab === 'api' && (
          <div className="space-y-3 text-xs">
            <div className="flex flex-wrap items-center gap-2">
              <span className="font-semibold">扣点标准：</span>
              <span>
                生图扣减 <strong className="text-primary">1 点/张</strong>（本套餐 2,000 点总计可生成 2,000 张高清大图）
              </span>
              <Badge tone="primary">有效期 1 个月</Badge>
            </div>
            <CodeBlock title=" Windows PowerShell 原生请求" text={powershellRequest(gatewayUrl, apiKey)} copyLabel="复制命令" copiedLabel="已复制" testId="request-powershell" />
            <CodeBlock title=" macOS / Linux cURL 标准生图请求" text={curlRequest(gatewayUrl, apiKey)} copyLabel="复制命令" copiedLabel="已复制" testId="request-curl" />
            <CodeBlock title=" Python 跨平台标准示例 (requests)" text={pythonRequest(gatewayUrl, apiKey)} copyLabel="复制代码" copiedLabel="已复制" testId="request-python" />
          </div>
        )}
      </div>
      <div className="flex items-center justify-between gap-3 border-t px-5 py-3 text-xs text-muted-foreground">
        <span>网关与 Cloudflare 边缘缓存正常运行中，支持永久高清直链与极速出图</span>
        <Button size="sm" onClick={close}>
          知道了
        </Button>
      </div>
    </Dialog>
  );
}
