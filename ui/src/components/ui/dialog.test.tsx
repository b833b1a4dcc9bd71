// Escape with stacked dialogs: only the top one closes, then the one below on the next press.
import { cleanup, fireEvent, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { Dialog } from './dialog';

afterEach(cleanup);

function Stack({ names, log }: { names: string[]; log: string[] }) {
  const [open, setOpen] = useState(names);
  return (
    <>
      {names.map((name) => (
        <Dialog
          key={name}
          open={open.includes(name)}
          onClose={() => {
            log.push(name);
            setOpen((list) => list.filter((item) => item !== name));
          }}
        >
          {name}
        </Dialog>
      ))}
    </>
  );
}

describe('Escape with stacked dialogs', () => {
  it.each([
    [['launch'], [['launch'], ['launch']]],
    [['launch', 'preview'], [['preview'], ['preview', 'launch']]],
    [['a', 'b', 'c'], [['c'], ['c', 'b']]],
  ])('open %j: each press closes only the top dialog', (names, afterPresses) => {
    const log: string[] = [];
    render(<Stack names={names} log={log} />);
    for (const expected of afterPresses) {
      fireEvent.keyDown(window, { key: 'Escape' });
      expect(log).toEqual(expected);
    }
  });

  it('other keys close nothing', () => {
    const log: string[] = [];
    render(<Stack names={['a', 'b']} log={log} />);
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(log).toEqual([]);
  });
});
