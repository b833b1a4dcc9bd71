// Whether a press on the title bar may start moving the window: not on interactive elements,
// nor on anything marked as not draggable (the `no-drag` class that also keeps it out of the
// shell's drag region, or the data-no-drag attribute).

const INTERACTIVE = 'button, a, input, select, textarea, [role="button"], [data-no-drag], .no-drag';

export function isDragTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest(INTERACTIVE) === null;
}
