import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SimulationItem } from './simulationData';
import { SimulationList } from './SimulationList';
import { layOutLists } from '../../../../tests/support/listLayout';

// The list's scroller is given a window 490 pixels high and each row 49.
const viewHeight = 490;
const rowHeight = 49;

let restoreLayout = () => {};
beforeEach(() => {
  restoreLayout = layOutLists(viewHeight, rowHeight);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  restoreLayout();
});

const items: SimulationItem[] = [
  { id: 'r3', name: 'case1', status: 'complete', deprecated: true, title: 'Atrium' },
  { id: 'r2', name: 'case1', status: 'complete', deprecated: false, title: 'Atrium' },
  { id: 'r1', name: 'case2', status: 'running', deprecated: false },
  { id: 'r0', name: 'case3', status: 'complete', deprecated: true },
];

function Where() {
  const { pathname, search } = useLocation();
  return <output data-testid="where">{pathname + search}</output>;
}

function renderList(
  onRemoveFromWorkspace?: (chid: string) => void,
  listed = items,
  selectedId = 'r2',
) {
  const handlers = { onChoose: vi.fn(), onDescribe: vi.fn(), onDeprecate: vi.fn() };
  render(
    <MemoryRouter initialEntries={['/workspace/p/r2']}>
      <Routes>
        <Route
          path="/workspace/:p/:s"
          element={
            <SimulationList
              items={listed}
              selectedId={selectedId}
              deprecating={new Set()}
              onRemoveFromWorkspace={onRemoveFromWorkspace}
              {...handlers}
            />
          }
        />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
  return handlers;
}

const rowIds = () => screen.getAllByRole('listitem').map((row) => row.getAttribute('title'));

describe('SimulationList', () => {
  it('shows each CHID’s newest run that is not deprecated unless deprecated runs are shown', () => {
    renderList();
    expect(screen.getByText('2 simulations')).toBeTruthy();
    expect(rowIds()).toEqual(['case1 — Atrium', 'case2']);
    fireEvent.click(screen.getByLabelText('Show deprecated (2)'));
    expect(rowIds()).toEqual(['case1 — Atrium', 'case2', 'case3']);
    expect(screen.getByText('2 simulations')).toBeTruthy();
  });

  it('offers to set or edit the description, and removal only in a workspace', () => {
    const remove = vi.fn();
    const { onDescribe } = renderList(remove);
    fireEvent.click(screen.getByRole('button', { name: 'Actions for case2' }));
    expect(screen.getAllByRole('menuitem').map((item) => item.textContent)).toEqual([
      'Set description',
      'Remove from workspace',
      'Deprecate',
    ]);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Remove from workspace' }));
    expect(remove).toHaveBeenCalledWith('case2');
    fireEvent.click(screen.getByRole('button', { name: 'Actions for case1' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit description' }));
    expect(onDescribe).toHaveBeenCalledWith(items[1]);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('has no removal outside a workspace, and a press outside closes the menu', () => {
    renderList();
    fireEvent.click(screen.getByRole('button', { name: 'Actions for case2' }));
    expect(screen.queryByRole('menuitem', { name: 'Remove from workspace' })).toBeNull();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('creates a distribution from every complete run, deprecated ones included', () => {
    renderList();
    fireEvent.click(
      screen.getByRole('button', { name: 'Create distribution from these simulations' }),
    );
    expect(screen.getByTestId('where').textContent).toBe('/distributions/new?runs=r3,r2,r0');
  });

  it('draws only the rows in view and around it, each telling its place in the whole list', () => {
    const many: SimulationItem[] = Array.from({ length: 3000 }, (_, i) => ({
      id: `r${i}`,
      name: `case${i}`,
      status: 'complete',
      deprecated: false,
    }));
    const { onChoose } = renderList(undefined, many);
    expect(screen.getByText('3000 simulations')).toBeTruthy();
    const drawn = () => screen.getAllByRole('listitem');
    expect(drawn().length).toBeLessThan(40);
    expect(drawn()[0].getAttribute('title')).toBe('case0');
    expect(drawn()[0].getAttribute('aria-posinset')).toBe('1');
    expect(drawn()[0].getAttribute('aria-setsize')).toBe('3000');
    expect(screen.queryByTitle('case2000')).toBeNull();

    const scroller = screen.getByRole('list').parentElement!;
    act(() => {
      scroller.scrollTop = 2000 * rowHeight;
      fireEvent.scroll(scroller);
    });
    expect(drawn().length).toBeLessThan(40);
    const row = screen.getByTitle('case2000');
    expect(row.getAttribute('aria-posinset')).toBe('2001');
    expect(screen.queryByTitle('case0')).toBeNull();
    fireEvent.keyDown(row, { key: 'Enter' });
    expect(onChoose).toHaveBeenCalledWith(many[2000]);
  });

  it('brings the chosen row into view when it lies beyond it', async () => {
    const many: SimulationItem[] = Array.from({ length: 3000 }, (_, i) => ({
      id: `r${i}`,
      name: `case${i}`,
      status: 'complete',
      deprecated: false,
    }));
    renderList(undefined, many, 'r2500');
    expect((await screen.findByTitle('case2500')).getAttribute('aria-current')).toBe('true');
    expect(screen.getAllByRole('listitem').length).toBeLessThan(40);
  });
});
