import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Link, MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../../core/apiClient';
import type { DesktopAdapter } from '../../core/desktopAdapter';
import { AuthContext, type ConsoleUser } from '../data/AuthProvider';
import { ConsoleShellContext } from '../kit/consoleShellContext';
import { DesktopAdapterContext } from '../kit/desktopAdapterContext';
import { sidebarCollapsedKey } from './layoutKeys';
import { Sidebar } from './Sidebar';

// Rendering the frame with its providers is slow on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const user: ConsoleUser = {
  id: 'u1',
  name: 'Alice  van der Harrow',
  email: 'alice@example.com',
  org: { account_id: '40718825', name: 'Harrow & Brandt' },
};

function narrowWindow(narrow: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: narrow && query === '(max-width: 760px)',
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
}

function renderSidebar({
  desktop = null,
  onSwitchToClassic,
  logout = async () => {},
}: {
  desktop?: DesktopAdapter | null;
  onSwitchToClassic?: () => void;
  logout?: () => Promise<void>;
} = {}) {
  const auth = { user, setAuth: () => {}, api: new ApiClient(), logout };
  return render(
    <MemoryRouter initialEntries={['/dashboard']}>
      <AuthContext.Provider value={auth}>
        <ConsoleShellContext.Provider value={{ onSwitchToClassic }}>
          <DesktopAdapterContext.Provider value={desktop}>
            <Sidebar user={user} />
            <Link to="/billing">elsewhere</Link>
          </DesktopAdapterContext.Provider>
        </ConsoleShellContext.Provider>
      </AuthContext.Provider>
    </MemoryRouter>,
  );
}

const sidebar = () => screen.getByRole('complementary', { name: 'Sidebar' });

beforeEach(() => localStorage.clear());

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('Sidebar', () => {
  it('on a wide window keeps the collapse state in local storage', () => {
    narrowWindow(false);
    renderSidebar();
    expect(sidebar().style.width).toBe('240px');
    fireEvent.click(screen.getByRole('button', { name: 'Collapse sidebar' }));
    expect(sidebar().style.width).toBe('56px');
    expect(localStorage.getItem(sidebarCollapsedKey)).toBe('true');
    // collapsed entries keep their label as a tooltip
    expect(screen.getByRole('link', { name: 'Dashboard' }).title).toBe('Dashboard');
    cleanup();
    renderSidebar();
    expect(sidebar().style.width).toBe('56px');
    fireEvent.click(screen.getByRole('button', { name: 'Expand sidebar' }));
    expect(localStorage.getItem(sidebarCollapsedKey)).toBe('false');
  });

  it('on a narrow window opens as an overlay until the next navigation, and stores nothing', () => {
    narrowWindow(true);
    localStorage.setItem(sidebarCollapsedKey, 'false');
    renderSidebar();
    expect(sidebar().style.width).toBe('56px');
    fireEvent.click(screen.getByRole('button', { name: 'Expand sidebar' }));
    expect(sidebar().style.position).toBe('fixed');
    expect(sidebar().style.width).toBe('240px');
    fireEvent.click(screen.getByTestId('sidebar-overlay'));
    expect(sidebar().style.position).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Expand sidebar' }));
    act(() => {
      fireEvent.click(screen.getByText('elsewhere'));
    });
    expect(sidebar().style.width).toBe('56px');
    expect(localStorage.getItem(sidebarCollapsedKey)).toBe('false');
  });

  it('shows the local models entry only in the desktop program', () => {
    narrowWindow(false);
    renderSidebar();
    expect(screen.queryByRole('link', { name: 'Local models' })).toBeNull();
    cleanup();
    renderSidebar({ desktop: {} as DesktopAdapter });
    screen.getByRole('link', { name: 'Local models' });
  });

  it('offers the switch to the classic view only when the page gives one', () => {
    narrowWindow(false);
    const onSwitchToClassic = vi.fn();
    const logout = vi.fn(async () => {});
    renderSidebar({ onSwitchToClassic, logout });
    const foot = screen.getByRole('button', { name: /Alice van der Harrow/ });
    expect(foot.textContent).toContain('AH');
    fireEvent.click(foot);
    const switchEntry = screen.getByRole('menuitem', { name: '⇄ Switch to classic view' });
    expect(switchEntry.title).toBe('Switch back to the Vaskor Client interface');
    fireEvent.click(switchEntry);
    expect(onSwitchToClassic).toHaveBeenCalledOnce();
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(foot);
    fireEvent.click(screen.getByRole('menuitem', { name: '↪ Log out' }));
    expect(logout).toHaveBeenCalledOnce();
    cleanup();
    renderSidebar();
    fireEvent.click(screen.getByRole('button', { name: /Alice/ }));
    expect(screen.getAllByRole('menuitem').map((item) => item.textContent)).toEqual([
      'Settings',
      '↪ Log out',
    ]);
    // a press outside closes the menu
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
