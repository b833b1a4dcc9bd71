// The title bar's update button: dispatches the check event and stays busy for 1.5 s without
// waiting for the check itself.
import { useCallback, useEffect, useRef, useState } from 'react';
import { PageEvents, dispatchPageEvent } from '@/lib/events';

export const UPDATE_BUTTON_BUSY_MS = 1_500;

export function useUpdateButton() {
  const [checking, setChecking] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const check = useCallback(() => {
    if (checking) return;
    setChecking(true);
    dispatchPageEvent(PageEvents.checkUpdate);
    timer.current = setTimeout(() => setChecking(false), UPDATE_BUTTON_BUSY_MS);
  }, [checking]);

  return { checking, check };
}
