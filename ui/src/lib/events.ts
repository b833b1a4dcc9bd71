// Window events the page dispatches to itself (the core pushes no events).

export const PageEvents = {
  unauthorized: 'velorium:unauthorized',
  checkUpdate: 'velorium:check-update',
} as const;

export function dispatchPageEvent(name: string): void {
  try {
    window.dispatchEvent(new Event(name));
  } catch {
    // No window (tests without a DOM): nobody is listening.
  }
}
