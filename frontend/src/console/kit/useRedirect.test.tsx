import { act, cleanup, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { HashRouter, MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { Redirect, addressStillShows, useRedirect } from './useRedirect';

afterEach(() => {
  cleanup();
  window.location.hash = '';
});

// A landing that moves on to its first entry once its data has come.
function Landing({ ready }: { ready: boolean }) {
  const redirect = useRedirect();
  useEffect(() => {
    if (ready) redirect('/first');
  }, [ready, redirect]);
  return <p>landing</p>;
}

function App({ ready }: { ready: boolean }) {
  return (
    <HashRouter>
      <Routes>
        <Route path="/landing" element={<Landing ready={ready} />} />
        <Route path="/first" element={<p>first</p>} />
        <Route path="/new" element={<p>new page</p>} />
      </Routes>
    </HashRouter>
  );
}

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 20)));

describe('addressStillShows', () => {
  it.each([
    ['', '/landing', '', true],
    ['#/landing', '/landing', '', true],
    ['#/landing?project=1', '/landing', '?project=1', true],
    ['#/new', '/landing', '', false],
    ['#/landing?project=2', '/landing', '?project=1', false],
    ['#/a%20b', '/a b', '', true],
  ])('hash %j against %s%s gives %s', (hash, pathname, search, expected) => {
    window.location.hash = hash;
    expect(addressStillShows({ pathname, search, hash: '' })).toBe(expected);
  });
});

describe('useRedirect', () => {
  it('moves on from the route it was decided for', async () => {
    window.location.hash = '#/landing';
    const { rerender } = render(<App ready={false} />);
    expect(screen.getByText('landing')).toBeTruthy();
    rerender(<App ready />);
    await settle();
    expect(window.location.hash).toBe('#/first');
    expect(screen.getByText('first')).toBeTruthy();
  });

  it('keeps an address the window moved to before the route was drawn again', async () => {
    window.location.hash = '#/landing';
    const { rerender } = render(<App ready={false} />);
    act(() => {
      window.location.hash = '#/new';
      rerender(<App ready />);
    });
    await settle();
    expect(window.location.hash).toBe('#/new');
    expect(screen.getByText('new page')).toBeTruthy();
  });

  it('redirects in a memory router, whose routes are not in the address', async () => {
    render(
      <MemoryRouter initialEntries={['/start']}>
        <Routes>
          <Route path="/start" element={<Redirect to="/end" />} />
          <Route path="/end" element={<p>end</p>} />
        </Routes>
      </MemoryRouter>,
    );
    await settle();
    expect(screen.getByText('end')).toBeTruthy();
  });
});
