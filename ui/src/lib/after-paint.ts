// Work that must not hold up a frame the user is waiting for: it runs once the next frame
// has been drawn. A frame callback runs just before the frame is drawn; a task queued from
// it runs after.

/** Runs `work` after the next frame is drawn; gives the function that cancels it. */
export function afterNextPaint(work: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(work, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
}
