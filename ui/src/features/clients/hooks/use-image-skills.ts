// The image-plan dialog's per-client skill state: every client's status checked at each
// opening (all set together once known; a failed check counts as not ready), and inject and
// restore with a busy mark on the row that runs them. Installing the skill configures the
// client again, which ends a pause of the background sync after a restore. A plan without a
// key installs nothing and says so.
import { useCallback, useEffect, useState } from 'react';
import { tNow } from '@/i18n/use-i18n';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { useAppStore } from '@/stores/app-store';

export const SKILL_TEXTS = {
  injected: (name: string) => tNow('cockpit.imagePlan.injected', { name }),
  get injectFailed() {
    return tNow('cockpit.imagePlan.injectFailed');
  },
  restored: (name: string) => tNow('cockpit.imagePlan.restored', { name }),
  get restoreFailed() {
    return tNow('cockpit.imagePlan.restoreFailed');
  },
};

export interface SkillInputs {
  gatewayUrl: string;
  planKey: string | null;
  defaultTextModel: string | null;
}

async function checkReady(clientId: string): Promise<boolean> {
  try {
    return await DesktopBridge.checkImageSkillStatus(clientId);
  } catch {
    return false;
  }
}

export function useImageSkills(open: boolean, inputs: SkillInputs) {
  const clients = useAppStore((s) => s.clients);
  const showToast = useAppStore((s) => s.showToast);
  const resumeClientSync = useAppStore((s) => s.resumeClientSync);
  const [ready, setReady] = useState<Record<string, boolean>>({});
  const [busy, setBusy] = useState<Record<string, boolean>>({});
  const clientIds = clients.map((c) => c.id).join(',');

  useEffect(() => {
    if (!open) return;
    let current = true;
    void (async () => {
      const next: Record<string, boolean> = {};
      for (const id of clientIds.split(',')) next[id] = await checkReady(id);
      if (current) setReady(next);
    })();
    return () => {
      current = false;
    };
  }, [open, clientIds]);

  const runOnRow = useCallback(async (clientId: string, work: () => Promise<void>) => {
    setBusy((b) => ({ ...b, [clientId]: true }));
    try {
      await work();
    } finally {
      setBusy((b) => ({ ...b, [clientId]: false }));
    }
  }, []);

  const nameOf = useCallback((clientId: string) => clients.find((c) => c.id === clientId)?.name ?? clientId, [clients]);

  const inject = (clientId: string) =>
    runOnRow(clientId, async () => {
      if (!inputs.planKey) {
        showToast(tNow('cockpit.clientModal.noKeyTitle'), tNow('cockpit.clientModal.noKeyMessage'), 'error', clientId);
        return;
      }
      const result = await DesktopBridge.injectImageSkill(clientId, inputs.gatewayUrl, inputs.planKey, inputs.defaultTextModel);
      if (result.success) {
        setReady((r) => ({ ...r, [clientId]: true }));
        resumeClientSync(clientId);
        showToast('⚡', SKILL_TEXTS.injected(nameOf(clientId)), 'success', clientId);
      } else {
        showToast('❌', result.message || SKILL_TEXTS.injectFailed, 'error', clientId);
      }
    });

  const restore = (clientId: string) =>
    runOnRow(clientId, async () => {
      const result = await DesktopBridge.restoreImageSkill(clientId);
      if (result.success) {
        setReady((r) => ({ ...r, [clientId]: false }));
        showToast('🔄', SKILL_TEXTS.restored(nameOf(clientId)), 'info', clientId);
      } else {
        showToast('❌', result.message || SKILL_TEXTS.restoreFailed, 'error', clientId);
      }
    });

  return { ready, busy, inject, restore };
}

export type ImageSkills = ReturnType<typeof useImageSkills>;
