// Whether a press on the title bar may start moving the window: not on interactive elements.

const INTERACTIVE = 'button, a, input, select, textarea, [role="button"], [data-no-drag]';

export function isDragTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest(INTERACTIVE) === null;
}
