import { afterEach, describe, expect, it, vi } from 'vitest';
import { afterNextPaint } from './after-paint';

describe('afterNextPaint', () => {
  afterEach(() => vi.useRealTimers());

  /** Holds frame callbacks until the test draws the frame. */
  function holdFrames() {
    const callbacks: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => callbacks.push(callback));
    vi.spyOn(window, 'cancelAnimationFrame').mockImplementation((id) => {
      callbacks[id - 1] = () => undefined;
    });
    return { drawFrame: () => callbacks.splice(0).forEach((callback) => callback(performance.now())) };
  }

  it('runs the work neither at once nor in the frame callback, but in the task after the frame', () => {
    vi.useFakeTimers();
    const { drawFrame } = holdFrames();
    const work = vi.fn();
    afterNextPaint(work);
    vi.runAllTimers();
    expect(work).not.toHaveBeenCalled();
    drawFrame();
    expect(work).not.toHaveBeenCalled();
    vi.runAllTimers();
    expect(work).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['before the frame', false],
    ['between the frame and the task', true],
  ])('cancelled %s, the work never runs', (_label, frameDrawn) => {
    vi.useFakeTimers();
    const { drawFrame } = holdFrames();
    const work = vi.fn();
    const cancel = afterNextPaint(work);
    if (frameDrawn) drawFrame();
    cancel();
    drawFrame();
    vi.runAllTimers();
    expect(work).not.toHaveBeenCalled();
  });
});
