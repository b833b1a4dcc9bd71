// The Codex preview's state: the 1M switch read from Codex's quick settings at every opening,
// the session repair with its last result, and the page-local model-management indicator.
import { useCallback, useEffect, useRef, useState } from 'react';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { settings } from '@/config/settings';
import { useAppStore } from '@/stores/app-store';

export const PREVIEW_TEXTS = {
  repairPending: '尚未应用',
  repaired: '已校正',
  repairResult: (rows: number, files: number) => `已更新 ${rows} 条 state DB 线程记录，${files} 个历史会话已对齐！`,
  repairSuccessTitle: '🛠️',
  repairSuccess: (result: string) => `会话可见性修复成功！${result}`,
  repairNothing: '修复可见性未发现需要处理的记录',
  contextOn: '已开启 1M 大上下文与 900K 自动压缩',
  contextOff: '已恢复官方默认上下文窗口',
  catalogueOff: '已关闭外部模型目录，Codex 将跟随官方列表',
  catalogueOn: '已启用专属模型目录注入',
} as const;

export function useCodexPreview(open: boolean) {
  const showToast = useAppStore((s) => s.showToast);
  const [contextWindow1m, setContextWindow1m] = useState(false);
  const [repaired, setRepaired] = useState(false);
  const [repairResult, setRepairResult] = useState('');
  const [isRepairing, setIsRepairing] = useState(false);
  const [catalogueOn, setCatalogueOn] = useState(true);
  // Counts the user's flips of the 1M switch: a read that started before a flip is older than
  // what the user set and is dropped.
  const userFlips = useRef(0);

  useEffect(() => {
    if (!open) return;
    let current = true;
    const flipsAtStart = userFlips.current;
    void DesktopBridge.loadCodexQuickConfig().then((config) => {
      if (current && userFlips.current === flipsAtStart) setContextWindow1m(config.context_window_1m);
    });
    return () => {
      current = false;
    };
  }, [open]);

  const toggleContextWindow = useCallback(async () => {
    const next = !contextWindow1m;
    userFlips.current += 1;
    setContextWindow1m(next);
    // The toast follows the switch even when saving failed: the switch is what the user set.
    await DesktopBridge.saveCodexQuickConfig(next);
    showToast('✨', next ? PREVIEW_TEXTS.contextOn : PREVIEW_TEXTS.contextOff, 'success', 'codex');
  }, [contextWindow1m, showToast]);

  const repair = useCallback(async () => {
    setIsRepairing(true);
    try {
      const outcome = await DesktopBridge.repairCodexVisibility(settings.brand.id);
      if (outcome.success) {
        const result = PREVIEW_TEXTS.repairResult(outcome.rows, outcome.files);
        setRepaired(true);
        setRepairResult(result);
        showToast(PREVIEW_TEXTS.repairSuccessTitle, PREVIEW_TEXTS.repairSuccess(result), 'success', 'codex');
      } else {
        showToast('⚠️', outcome.message || PREVIEW_TEXTS.repairNothing, 'info', 'codex');
      }
    } finally {
      setIsRepairing(false);
    }
  }, [showToast]);

  const toggleCatalogue = useCallback(() => {
    const next = !catalogueOn;
    setCatalogueOn(next);
    showToast('💡', next ? PREVIEW_TEXTS.catalogueOn : PREVIEW_TEXTS.catalogueOff, 'info', 'codex');
  }, [catalogueOn, showToast]);

  return { contextWindow1m, toggleContextWindow, repaired, repairResult, isRepairing, repair, catalogueOn, toggleCatalogue };
}
