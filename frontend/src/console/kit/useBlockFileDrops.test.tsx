import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useBlockFileDrops } from './useBlockFileDrops';

afterEach(cleanup);

function Blocker() {
  useBlockFileDrops();
  return <div data-testid="zone" />;
}

// jsdom has no DataTransfer; the hook reads only its types and drop effect.
function dragEvent(type: string, types: string[]) {
  const event = new Event(type, { bubbles: true, cancelable: true }) as DragEvent;
  const dataTransfer = { types, dropEffect: 'copy' };
  Object.defineProperty(event, 'dataTransfer', { value: dataTransfer });
  return { event, dataTransfer };
}

describe('useBlockFileDrops', () => {
  it.each([
    ['dragover', ['Files'], true],
    ['drop', ['text/plain', 'Files'], true],
    ['dragover', ['text/plain'], false],
    ['drop', [], false],
  ])('a %s carrying %j is refused: %s', (type, types, refused) => {
    const { getByTestId } = render(<Blocker />);
    const { event, dataTransfer } = dragEvent(type, types);
    getByTestId('zone').dispatchEvent(event);
    expect(event.defaultPrevented).toBe(refused);
    expect(dataTransfer.dropEffect).toBe(refused ? 'none' : 'copy');
  });

  it('leaves a drop that a drop zone handled alone', () => {
    const { getByTestId } = render(<Blocker />);
    const zone = getByTestId('zone');
    zone.addEventListener('drop', (event) => event.preventDefault());
    const { event, dataTransfer } = dragEvent('drop', ['Files']);
    zone.dispatchEvent(event);
    expect(dataTransfer.dropEffect).toBe('copy');
  });

  it('stops once unmounted', () => {
    const { unmount } = render(<Blocker />);
    unmount();
    const { event } = dragEvent('drop', ['Files']);
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });
});
