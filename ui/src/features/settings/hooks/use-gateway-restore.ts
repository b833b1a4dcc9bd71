// Starts the local relay once at page start when the user left it on, after the first paint
// so that the window shows before the relay binds its port.
import { useEffect } from 'react';
import { afterNextPaint } from '@/lib/after-paint';
import { useAppStore } from '@/stores/app-store';

export function useGatewayRestore() {
  const restoreGateway = useAppStore((s) => s.restoreGateway);
  useEffect(() => afterNextPaint(() => void restoreGateway()), [restoreGateway]);
}
