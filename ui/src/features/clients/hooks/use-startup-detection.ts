// One detection after the first render, so that the client list holds real status values
// before the user launches anything; the first paint does not wait for it.
import { useEffect } from 'react';
import { useAppStore } from '@/stores/app-store';

export function useStartupDetection() {
  const refreshClientsDetection = useAppStore((s) => s.refreshClientsDetection);
  useEffect(() => {
    void refreshClientsDetection();
  }, [refreshClientsDetection]);
}
