import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useIsNarrow } from './useIsNarrow';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function Probe() {
  return <span>{useIsNarrow() ? 'narrow' : 'wide'}</span>;
}

// A media query list whose match the test moves.
function fakeMatchMedia(initially: boolean) {
  const listeners = new Set<() => void>();
  const list = {
    matches: initially,
    media: '',
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  const matchMedia = vi.fn((query: string) => {
    list.media = query;
    return list;
  });
  vi.stubGlobal('matchMedia', matchMedia);
  return {
    matchMedia,
    listeners,
    set(matches: boolean) {
      list.matches = matches;
      for (const listener of [...listeners]) listener();
    },
  };
}

describe('useIsNarrow', () => {
  it('follows the narrow-window query', () => {
    const media = fakeMatchMedia(false);
    const { unmount } = render(<Probe />);
    expect(media.matchMedia).toHaveBeenCalledWith('(max-width: 760px)');
    expect(screen.getByText('wide')).toBeTruthy();
    act(() => media.set(true));
    expect(screen.getByText('narrow')).toBeTruthy();
    act(() => media.set(false));
    expect(screen.getByText('wide')).toBeTruthy();
    unmount();
    expect(media.listeners.size).toBe(0);
  });

  it('is false where media queries are unavailable', () => {
    vi.stubGlobal('matchMedia', undefined);
    render(<Probe />);
    expect(screen.getByText('wide')).toBeTruthy();
  });
});
