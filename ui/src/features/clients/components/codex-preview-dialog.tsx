// The Codex launch preview: how Codex is connected, the 1M context switch, the model catalogue
// indicator, the repair of earlier sessions' visibility, and "switch and launch".
import type { ReactNode } from 'react';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Dialog } from '@/components/ui/dialog';
import { Switch } from '@/components/ui/switch';
import { settings } from '@/config/settings';
import { resolveGatewayBaseUrl } from '@/lib/base-url';
import { useAppStore } from '@/stores/app-store';
import { PREVIEW_TEXTS, useCodexPreview } from '../hooks/use-codex-preview';
import { launchDialogPlan } from '../utils/plan-choice';
import { utcStamp } from '../utils/utc-stamp';

interface CodexPreviewDialogProps {
  open: boolean;
  onClose: () => void;
  onOpenPlanKey: (planId: string | undefined) => void;
}

function Section({ title, children, testId }: { title: string; children: ReactNode; testId?: string }) {
  return (
    <section className="rounded-xl border p-4" data-testid={testId}>
      <h3 className="mb-2 text-sm font-semibold">{title}</h3>
      {children}
    </section>
  );
}

export function CodexPreviewDialog({ open, onClose, onOpenPlanKey }: CodexPreviewDialogProps) {
  const plans = useAppStore((s) => s.plans);
  const selectedPlanForLaunch = useAppStore((s) => s.selectedPlanForLaunch);
  const launchClientFromPlan = useAppStore((s) => s.launchClientFromPlan);
  const launching = useAppStore((s) => s.launchingClientIds.includes('codex'));
  const preview = useCodexPreview(open);

  if (!open) return null;
  const brand = settings.brand;
  const plan = launchDialogPlan(plans, selectedPlanForLaunch);
  const modelNames = (plan?.supportedModels ?? []).map((model) => model.name || model.id);

  const switchAndLaunch = async () => {
    await launchClientFromPlan('codex', plan?.id ?? 'default', resolveGatewayBaseUrl());
    onClose();
  };

  return (
    <Dialog open onClose={onClose} className="max-w-2xl" labelledBy="codex-preview-title" testId="codex-preview">
      <div className="border-b p-5 pr-12">
        <h2 id="codex-preview-title" className="text-lg font-bold">
          Codex 启动预览 <span className="text-primary">{brand.name} 专线直连</span>
        </h2>
        <p className="mt-1 text-xs text-muted-foreground">多版本全量自适应注入，破除 Continue Login 弹窗，会话可见性无缝自愈</p>
      </div>
      <div className="space-y-3 p-5 text-xs">
        <Section title="品牌供应商与直连专线">
          <p>
            已配置专线供应商【{brand.name}】，直连中控网关：
            <code className="ml-1 rounded bg-muted px-1.5 py-0.5 font-mono" data-testid="preview-gateway">
              {resolveGatewayBaseUrl()}
            </code>
          </p>
          <div className="mt-2 flex flex-wrap items-center gap-1.5">
            <Badge tone="primary">provider: {brand.id}</Badge>
            <Badge>wire_api: responses</Badge>
            <Badge tone="success">login: api (免登)</Badge>
            <Button variant="link" size="sm" className="h-auto" onClick={() => onOpenPlanKey(plan?.id ?? plans[0]?.id)}>
              查看密钥
            </Button>
          </div>
        </Section>
        <Section title="上下文管理" testId="preview-context">
          <p className="text-muted-foreground">对当前 Codex 实例的所有模型生效，切号后保持不变；可选开启 1M 超长上下文与 900K 自动压缩。</p>
          <div className="mt-2 flex items-center justify-between gap-2">
            <span className="font-medium" data-testid="context-state">
              {preview.contextWindow1m ? '🚀 1,000,000 Tokens (已启用)' : '跟随官方默认'}
            </span>
            <Button variant={preview.contextWindow1m ? 'outline' : 'primary'} size="sm" onClick={() => void preview.toggleContextWindow()}>
              {preview.contextWindow1m ? '还原默认' : '开启 1M 上下文'}
            </Button>
          </div>
        </Section>
        <Section title="模型管理与外部目录">
          <p className="text-muted-foreground">
            模型目录文件 <code className="font-mono">zarvo-ai-model-catalog.json</code>：{modelNames.join('、')}
          </p>
          <div className="mt-2 flex items-center gap-2">
            <Switch checked={preview.catalogueOn} onChange={preview.toggleCatalogue} label="模型管理" />
            <span data-testid="catalogue-state">{preview.catalogueOn ? '目录生效中' : '开启模型管理'}</span>
          </div>
        </Section>
        <Section title="修复历史会话可见性" testId="preview-repair">
          <p className="text-muted-foreground">
            只改动 Codex 的 <code className="font-mono">state_5.sqlite</code> 与会话文件的首行元数据，切换供应商后早前的会话依然可见。
          </p>
          <div className="mt-2 flex items-center justify-between gap-2">
            <span className="flex flex-wrap items-center gap-1.5 font-medium" data-testid="repair-state">
              <Badge tone={preview.repaired ? 'success' : 'neutral'}>{preview.repaired ? PREVIEW_TEXTS.repaired : PREVIEW_TEXTS.repairPending}</Badge>
              {preview.repairResult && <span data-testid="repair-result">{preview.repairResult}</span>}
            </span>
            <Button variant="outline" size="sm" disabled={preview.isRepairing} onClick={() => void preview.repair()}>
              修复可见性
            </Button>
          </div>
        </Section>
      </div>
      <div className="flex items-center justify-between gap-3 border-t px-5 py-3 text-xs text-muted-foreground">
        <span data-testid="preview-time">{utcStamp(new Date())} UTC</span>
        <div className="flex gap-2">
          <Button variant="outline" size="sm" onClick={onClose}>
            关闭
          </Button>
          <Button size="sm" disabled={launching} onClick={() => void switchAndLaunch()} data-testid="preview-launch">
            切换并启动
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
