// A recording fake of the desktop shell's bridge for page tests: each command answers from
// its handler (unlisted ones answer null); a handler that throws rejects with its message,
// as the shell rejects with the core's message text.
export type ShellHandler = (args: Record<string, unknown>) => unknown;

export interface ShellCall {
  command: string;
  args: Record<string, unknown>;
}

export function fakeShell(handlers: Record<string, ShellHandler> = {}): ShellCall[] {
  const calls: ShellCall[] = [];
  window.__ZARVO_BRIDGE__ = {
    invoke: async (command, args = {}) => {
      calls.push({ command, args });
      const handler = handlers[command];
      if (!handler) return null;
      try {
        return await handler(args);
      } catch (error) {
        throw error instanceof Error ? error.message : error;
      }
    },
  };
  return calls;
}
