// Blocking alerts for the few messages the page shows as system alerts.
export function showAlert(message: string): void {
  try {
    window.alert(message);
  } catch {
    console.warn(message);
  }
}
