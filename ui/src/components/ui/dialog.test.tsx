// Escape with stacked dialogs: only the top one closes, then the one below on the next press;
// a top dialog that cannot be dismissed keeps Escape from closing anything.
import { cleanup, fireEvent, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { Dialog } from './dialog';

afterEach(cleanup);

function Stack({ names, log, locked = [] }: { names: string[]; log: string[]; locked?: string[] }) {
  const [open, setOpen] = useState(names);
  return (
    <>
      {names.map((name) => (
        <Dialog
          key={name}
          open={open.includes(name)}
          dismissible={!locked.includes(name)}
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

  it('a top dialog that cannot be dismissed swallows Escape and its close button does nothing', () => {
    const log: string[] = [];
    const { getAllByRole } = render(<Stack names={['launch', 'history']} log={log} locked={['history']} />);
    fireEvent.keyDown(window, { key: 'Escape' });
    const closeButtons = getAllByRole('button') as HTMLButtonElement[];
    closeButtons.forEach((button) => fireEvent.click(button));
    expect(log).toEqual(['launch']);
    expect(closeButtons.map((button) => button.disabled)).toEqual([false, true]);
  });

  it('other keys close nothing', () => {
    const log: string[] = [];
    render(<Stack names={['a', 'b']} log={log} />);
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(log).toEqual([]);
  });
});
