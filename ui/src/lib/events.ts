// Window events the page dispatches to itself, and the ones the desktop shell dispatches: the
// user clicked one of the page's desktop notifications (detail: { id }), and the core's update
// download made progress (detail: { downloadId, received, total: bytes or null }).

export const PageEvents = {
  unauthorized: 'velorium:unauthorized',
  checkUpdate: 'velorium:check-update',
  notificationActivated: 'zarvo:notification-activated',
  installerProgress: 'zarvo:installer-progress',
} as const;

export function dispatchPageEvent(name: string): void {
  try {
    window.dispatchEvent(new Event(name));
  } catch {
    // No window (tests without a DOM): nobody is listening.
  }
}
