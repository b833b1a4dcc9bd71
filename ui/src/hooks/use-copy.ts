// Copy to the clipboard through the bridge and remember success for two seconds (check mark).
import { useCallback, useEffect, useRef, useState } from 'react';
import { DesktopBridge } from '@/lib/desktop-bridge';

export const COPIED_FEEDBACK_MS = 2_000;

export function useCopy() {
  const [copiedKey, setCopiedKey] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = useCallback(async (text: string, key: string = text): Promise<boolean> => {
    const ok = await DesktopBridge.copyToClipboard(text);
    if (ok) {
      setCopiedKey(key);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopiedKey(null), COPIED_FEEDBACK_MS);
    }
    return ok;
  }, []);

  return { copy, isCopied: (key: string) => copiedKey === key };
}
