// One detection after the first paint, so that the client list holds real status values
// before the user launches anything. Detection is native work that holds the shell's event
// loop while it lists processes and folders, so it waits until the first frame is drawn.
import { useEffect } from 'react';
import { afterNextPaint } from '@/lib/after-paint';
import { useAppStore } from '@/stores/app-store';

export function useStartupDetection() {
  const refreshClientsDetection = useAppStore((s) => s.refreshClientsDetection);
  useEffect(() => afterNextPaint(() => void refreshClientsDetection()), [refreshClientsDetection]);
}
