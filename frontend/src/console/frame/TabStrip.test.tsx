import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ProjectRecord } from '../../core/projectRecord';
import type { WorkspaceTab } from '../../core/workspaceTabs';
import { panelPlacement, TabStrip } from './TabStrip';

// Rendering the frame with its providers is slow on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const project = (id: string, number: string, title: string | null) =>
  new ProjectRecord({ id, number, title, creation_date: '2026-01-02T03:04:05.000Z' });
const projects = [project('p1', '10042', 'Mt Lofty'), project('p2', '10043', null)];
const workspaces = [{ id: 'w1', name: 'Tenability reviews' }];

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function renderStrip(
  tabs: WorkspaceTab[],
  onCreateWorkspace: (name: string) => Promise<void> = async () => {},
  list = workspaces,
) {
  const callbacks = {
    onSelect: vi.fn(),
    onOpen: vi.fn(),
    onClose: vi.fn(),
    onReorder: vi.fn(),
  };
  render(
    <TabStrip
      projects={projects}
      workspaces={list}
      tabs={tabs}
      selected={tabs[0]}
      onCreateWorkspace={onCreateWorkspace}
      {...callbacks}
    />,
  );
  return callbacks;
}

const openPanel = () => {
  fireEvent.click(screen.getByRole('button', { name: 'Open a project or workspace' }));
  return screen.getByRole('dialog', { name: 'Open a project or workspace' });
};

describe('TabStrip', () => {
  it('shows the tabs that exist with their labels, the selected one marked', () => {
    const { onSelect, onClose } = renderStrip([
      { kind: 'project', id: 'p1' },
      { kind: 'project', id: 'gone' },
      { kind: 'workspace', id: 'w1' },
      { kind: 'project', id: 'p2' },
    ]);
    const tabs = within(screen.getByRole('tablist', { name: 'Open projects and workspaces' }))
      .getAllByRole('tab')
      .map((tab) => [tab.title, tab.getAttribute('aria-selected')]);
    expect(tabs).toEqual([
      ['10042 Mt Lofty', 'true'],
      ['Workspace: Tenability reviews', 'false'],
      ['10043', 'false'],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Close Workspace: Tenability reviews' }));
    expect(onClose).toHaveBeenCalledWith({ kind: 'workspace', id: 'w1' });
    expect(onSelect).not.toHaveBeenCalled();
  });

  it('lists all tabs and selects the chosen one', () => {
    const { onSelect } = renderStrip([
      { kind: 'project', id: 'p1' },
      { kind: 'project', id: 'p2' },
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'List all tabs' }));
    const list = screen.getByRole('listbox', { name: 'Open tabs' });
    fireEvent.click(within(list).getByRole('option', { name: /10043/ }));
    expect(onSelect).toHaveBeenCalledWith({ kind: 'project', id: 'p2' });
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('offers no tab list without tabs', () => {
    renderStrip([]);
    expect(screen.queryByRole('button', { name: 'List all tabs' })).toBeNull();
  });

  it.each([
    [
      'nothing open, no search',
      [] as WorkspaceTab[],
      '',
      ['Tenability reviews'],
      ['Mt Lofty (10042)', '10043'],
    ],
    [
      'everything open',
      [
        { kind: 'project', id: 'p1' },
        { kind: 'project', id: 'p2' },
        { kind: 'workspace', id: 'w1' },
      ],
      '',
      ['Every workspace is already open'],
      ['Every project is already open'],
    ],
    ['a search that matches a title', [], 'LOFTY', ['No workspaces found'], ['Mt Lofty (10042)']],
    ['a search that matches a number', [], '043', ['No workspaces found'], ['10043']],
    ['a search matching nothing', [], 'zzz', ['No workspaces found'], ['No projects found']],
  ])('the "+" panel with %s', (_, tabs, search, workspaceLines, projectLines) => {
    renderStrip(tabs);
    const panel = openPanel();
    const field = within(panel).getByPlaceholderText('Search projects/workspaces…');
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: search } });
    const text = panel.textContent ?? '';
    const between = (from: string, to: string) =>
      text.slice(text.indexOf(from) + from.length, text.indexOf(to));
    expect(between('Workspaces', 'Projects')).toBe(workspaceLines.join(''));
    expect(between('Projects', 'New workspace')).toBe(projectLines.join(''));
  });

  it('says so when there are no workspaces at all', () => {
    renderStrip([], async () => {}, []);
    expect(openPanel().textContent).toContain('No workspaces yet');
  });

  it('creates a workspace named after the search, and says when that fails', async () => {
    let settle: (ok: boolean) => void = () => {};
    const create = vi.fn(
      () =>
        new Promise<void>(
          (resolve, reject) => (settle = (ok) => (ok ? resolve() : reject(new Error('409')))),
        ),
    );
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderStrip([], create);
    let panel = openPanel();
    fireEvent.change(within(panel).getByPlaceholderText('Search projects/workspaces…'), {
      target: { value: '  Stair cores  ' },
    });
    fireEvent.click(within(panel).getByRole('button', { name: 'New workspace' }));
    const name = within(panel).getByPlaceholderText('Workspace name') as HTMLInputElement;
    expect(name.value).toBe('Stair cores');
    expect(name.maxLength).toBe(200);
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(create).toHaveBeenCalledWith('Stair cores');
    expect(within(panel).getByRole('button', { name: 'Creating…' }).hasAttribute('disabled')).toBe(
      true,
    );
    await act(async () => settle(false));
    within(panel).getByText("Couldn't create the workspace");
    expect(errors).toHaveBeenCalledWith('Failed to create workspace', expect.any(Error));

    fireEvent.change(name, { target: { value: '   ' } });
    expect(within(panel).getByRole('button', { name: 'Create' }).hasAttribute('disabled')).toBe(
      true,
    );
    fireEvent.keyDown(name, { key: 'Escape' });
    within(panel).getByRole('button', { name: 'New workspace' });

    fireEvent.click(within(panel).getByRole('button', { name: 'New workspace' }));
    fireEvent.change(within(panel).getByPlaceholderText('Workspace name'), {
      target: { value: 'Atria' },
    });
    fireEvent.click(within(panel).getByRole('button', { name: 'Create' }));
    await act(async () => settle(true));
    expect(screen.queryByRole('dialog')).toBeNull();

    // a press outside closes the panel and forgets the search
    panel = openPanel();
    fireEvent.change(within(panel).getByPlaceholderText('Search projects/workspaces…'), {
      target: { value: 'x' },
    });
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('dialog')).toBeNull();
    panel = openPanel();
    expect(
      (within(panel).getByPlaceholderText('Search projects/workspaces…') as HTMLInputElement).value,
    ).toBe('');
  });

  it.each([
    ['Open a project or workspace', 'dialog'],
    ['List all tabs', 'listbox'],
  ] as const)('Escape closes the panel of "%s"', (button, role) => {
    renderStrip([{ kind: 'project', id: 'p1' }]);
    fireEvent.click(screen.getByRole('button', { name: button }));
    const panel = screen.getByRole(role);
    fireEvent.keyDown(panel.querySelector('input') ?? panel, { key: 'Escape' });
    expect(screen.queryByRole(role)).toBeNull();
    expect(screen.getByRole('button', { name: button }).getAttribute('aria-expanded')).toBe(
      'false',
    );
  });

  // The route selects a tab before the tab list (or the project behind the
  // tab) holds it: it is brought into view once it is drawn.
  const workspaceTab: WorkspaceTab = { kind: 'workspace', id: 'w1' };
  const projectTab: WorkspaceTab = { kind: 'project', id: 'p2' };
  it.each([
    [
      'joins the tabs',
      { tabs: [{ kind: 'project', id: 'p1' }] as WorkspaceTab[], projects, selected: workspaceTab },
      { tabs: [{ kind: 'project', id: 'p1' }, workspaceTab] as WorkspaceTab[], projects },
      'Workspace: Tenability reviews',
    ],
    [
      'gets its project',
      { tabs: [projectTab], projects: [], selected: projectTab },
      { tabs: [projectTab], projects },
      '10043',
    ],
  ])(
    'scrolls the selected tab into view when it %s after being selected',
    (_, before, after, title) => {
      const scrolled: string[] = [];
      const scrollIntoView = vi.fn(function (this: HTMLElement) {
        scrolled.push(this.title);
      });
      Object.defineProperty(HTMLElement.prototype, 'scrollIntoView', {
        configurable: true,
        value: scrollIntoView,
      });
      try {
        const strip = (props: { tabs: WorkspaceTab[]; projects: ProjectRecord[] }) => (
          <TabStrip
            workspaces={workspaces}
            selected={before.selected}
            onSelect={() => {}}
            onOpen={() => {}}
            onClose={() => {}}
            onReorder={() => {}}
            onCreateWorkspace={async () => {}}
            {...props}
          />
        );
        const { rerender } = render(strip(before));
        expect(scrolled).toEqual([]);
        rerender(strip(after));
        expect(scrolled).toEqual([title]);
      } finally {
        delete (HTMLElement.prototype as { scrollIntoView?: unknown }).scrollIntoView;
      }
    },
  );

  it.each([
    [100, 130, 1280, { left: 100 }],
    [972, 1000, 1280, { left: 972 }],
    [973, 1000, 1280, { right: 280 }],
    [500, 530, 600, { right: 70 }],
  ])(
    'a panel from a button at %i..%i in a %i px window sits at %o',
    (left, right, width, placement) => {
      expect(panelPlacement(left, right, width)).toEqual(placement);
    },
  );
});
