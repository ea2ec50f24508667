import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { closeTooltipsOnPress } from './pressedTooltips';

// A button whose tooltip changes while its action runs, inside a row that has
// a tooltip of its own.
function SyncRow() {
  const [busy, setBusy] = useState(false);
  return (
    <div title="The row">
      <button
        type="button"
        title={busy ? 'Syncing…' : 'Sync now'}
        onClick={() => setBusy(true)}
        onDoubleClick={() => setBusy(false)}
      >
        <span>icon</span>
      </button>
    </div>
  );
}

let uninstall: () => void;
beforeEach(() => {
  uninstall = closeTooltipsOnPress(document);
});
afterEach(() => {
  cleanup();
  uninstall();
});

const button = () => screen.getByRole('button');
const row = () => button().parentElement!;

describe('closeTooltipsOnPress', () => {
  it.each([
    ['the element itself', () => button()],
    ['a part of it', () => screen.getByText('icon')],
  ])('takes the tooltip of a pressed element away until the pointer leaves it: %s', (_, part) => {
    render(<SyncRow />);
    fireEvent.pointerDown(part());
    expect(button().hasAttribute('title')).toBe(false);
    // the row keeps its own
    expect(row().getAttribute('title')).toBe('The row');
    fireEvent.pointerLeave(button());
    expect(button().getAttribute('title')).toBe('Sync now');
  });

  it('holds back a tooltip the page gives the element while it is pressed, and shows it after', async () => {
    render(<SyncRow />);
    fireEvent.pointerDown(button());
    fireEvent.click(button());
    // the observer runs after the page's change
    await act(() => Promise.resolve());
    expect(button().hasAttribute('title')).toBe(false);
    fireEvent.pointerLeave(button());
    expect(button().getAttribute('title')).toBe('Syncing…');
    // and the element follows the page again
    fireEvent.doubleClick(button());
    expect(button().getAttribute('title')).toBe('Sync now');
  });

  it('leaves the tooltip of what holds a pressed element alone on a second press', () => {
    render(<SyncRow />);
    fireEvent.pointerDown(button());
    fireEvent.pointerDown(button());
    expect(row().getAttribute('title')).toBe('The row');
  });

  it('gives the tooltips back when it is taken down, and then no longer takes them', () => {
    render(<SyncRow />);
    fireEvent.pointerDown(button());
    uninstall();
    expect(button().getAttribute('title')).toBe('Sync now');
    fireEvent.pointerDown(button());
    expect(button().getAttribute('title')).toBe('Sync now');
  });
});
