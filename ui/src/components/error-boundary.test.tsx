// The error boundary: a part that throws while rendering shows the retry message in place of
// itself only, and a retry draws it again once it can render.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ErrorBoundary, type BoundaryPlace } from './error-boundary';

let broken = true;
afterEach(cleanup);
function Fragile() {
  if (broken) throw new Error('bad field');
  return <p>drawn</p>;
}

describe('error boundary', () => {
  it.each<BoundaryPlace>(['screen', 'dialog'])('keeps its neighbours and retries a %s', (place) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    broken = true;
    render(
      <div>
        <nav>frame</nav>
        <ErrorBoundary name="part" place={place}>
          <Fragile />
        </ErrorBoundary>
      </div>,
    );
    expect(screen.getByText('frame')).toBeTruthy();
    expect(screen.getByTestId('render-failed-part').textContent).toContain('重试');
    broken = false;
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    expect(screen.getByText('drawn')).toBeTruthy();
    expect(screen.queryByTestId('render-failed-part')).toBeNull();
  });

  it('a broken dialog can be closed and stays closed', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    broken = true;
    render(
      <ErrorBoundary name="part" place="dialog">
        <Fragile />
      </ErrorBoundary>,
    );
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(screen.queryByTestId('render-failed-part')).toBeNull();
  });
});
