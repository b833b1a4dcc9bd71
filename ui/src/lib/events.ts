// Window events the page dispatches to itself, and the one the desktop shell dispatches when
// the user clicked one of the page's desktop notifications (detail: { id }).

export const PageEvents = {
  unauthorized: 'velorium:unauthorized',
  checkUpdate: 'velorium:check-update',
  notificationActivated: 'zarvo:notification-activated',
} as const;

export function dispatchPageEvent(name: string): void {
  try {
    window.dispatchEvent(new Event(name));
  } catch {
    // No window (tests without a DOM): nobody is listening.
  }
}
