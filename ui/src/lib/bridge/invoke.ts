// The command calls under DesktopBridge: the shell's invoke function, one call turned into an
// outcome value, and a rejected command's error as text.
import { isPlainObject } from '@/lib/storage';
import type { InvokeFunction } from '@/types/native';

export type Outcome<T> = { ok: true; value: T } | { ok: false; error: string };

export function isDesktopShell(): boolean {
  return typeof window !== 'undefined' && typeof window.__ZARVO_BRIDGE__?.invoke === 'function';
}

/** The shell's invoke function, bound to its bridge object; null outside the shell. */
export function shellInvoke(): InvokeFunction | null {
  if (!isDesktopShell()) return null;
  try {
    const bridge = window.__ZARVO_BRIDGE__!;
    return (command, args) => bridge.invoke(command, args ?? {});
  } catch {
    return null;
  }
}

/** The rejected command's error as text (the shell rejects with the core's message string). */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (isPlainObject(error) && typeof error.message === 'string') return error.message;
  try {
    return JSON.stringify(error) ?? '';
  } catch {
    return String(error);
  }
}

/** Runs one command; null when the page is outside the shell. */
export async function call<T>(command: string, args: Record<string, unknown> = {}): Promise<Outcome<T> | null> {
  const invoke = shellInvoke();
  if (!invoke) return null;
  try {
    return { ok: true, value: (await invoke(command, args)) as T };
  } catch (error) {
    return { ok: false, error: errorText(error) };
  }
}
