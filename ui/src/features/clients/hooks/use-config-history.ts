// One client's configuration snapshots: loaded when the history opens, and a restore that
// reports through toasts and reloads the list (a restore adds a snapshot of its own). A
// successful restore pauses the background sync for that client, so it is not undone silently.
import { useCallback, useEffect, useState } from 'react';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { useAppStore } from '@/stores/app-store';
import type { ConfigSnapshot } from '@/types/native';

export type HistoryState =
  | { phase: 'loading' }
  | { phase: 'failed'; message: string }
  | { phase: 'ready'; snapshots: ConfigSnapshot[] };

export function useConfigHistory(clientId: string | null) {
  const [state, setState] = useState<HistoryState>({ phase: 'loading' });
  const [restoringId, setRestoringId] = useState<string | null>(null);
  const pauseClientSync = useAppStore((s) => s.pauseClientSync);

  const load = useCallback(async () => {
    if (!clientId) return;
    const listed = await DesktopBridge.listConfigSnapshots(clientId);
    setState(listed.success ? { phase: 'ready', snapshots: listed.snapshots } : { phase: 'failed', message: listed.message });
  }, [clientId]);

  useEffect(() => {
    setState({ phase: 'loading' });
    void load();
  }, [load]);

  /** Restores one snapshot; resolves to the core's answer once the list is fresh again. */
  const restore = useCallback(
    async (snapshotId: string) => {
      if (!clientId) return { success: false, message: '' };
      setRestoringId(snapshotId);
      try {
        const result = await DesktopBridge.restoreConfigSnapshot(clientId, snapshotId);
        if (result.success) pauseClientSync(clientId);
        await load();
        return result;
      } finally {
        setRestoringId(null);
      }
    },
    [clientId, load, pauseClientSync],
  );

  return { state, restoringId, restore };
}
