// The Codex preview's state: the 1M switch read from Codex's quick settings at every opening,
// the session repair with its last result, and the page-local model-management indicator.
import { useCallback, useEffect, useRef, useState } from 'react';
import { tNow } from '@/i18n/use-i18n';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { settings } from '@/config/settings';
import { useAppStore } from '@/stores/app-store';

const text = (key: 'repairPending' | 'repaired' | 'repairNothing' | 'contextOnToast' | 'contextOffToast' | 'catalogueOffToast' | 'catalogueOnToast') =>
  tNow(`cockpit.codexPreview.${key}`);

/** Looked up at the moment of use, in the language chosen then. */
export const PREVIEW_TEXTS = {
  get repairPending() {
    return text('repairPending');
  },
  get repaired() {
    return text('repaired');
  },
  repairResult: (rows: number, files: number) => tNow('cockpit.codexPreview.repairResult', { rows, files }),
  repairSuccessTitle: '🛠️',
  repairSuccess: (result: string) => tNow('cockpit.codexPreview.repairSuccess', { result }),
  get repairNothing() {
    return text('repairNothing');
  },
  get contextOn() {
    return text('contextOnToast');
  },
  get contextOff() {
    return text('contextOffToast');
  },
  get catalogueOff() {
    return text('catalogueOffToast');
  },
  get catalogueOn() {
    return text('catalogueOnToast');
  },
};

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
