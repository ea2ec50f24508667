import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Allocation } from '../../../analyser';
import { AllocationChart, allocationCaption } from './AllocationChart';
import { mpiLayout } from './meshAllocation';

afterEach(cleanup);

// Meshes 0..4 with these cells; process 0 has meshes 0 and 2, process 1 has
// 1, 3 and 4, process 2 has none.
const meshCells = [12000, 3000, 500, 2500, 1500];
const allocation: Allocation = {
  processes: [
    { total: 12500, meshes: [12000, 500] },
    { total: 7000, meshes: [3000, 2500, 1500] },
    { total: 0, meshes: [] },
  ],
  meshProcess: [0, 1, 0, 1, 1],
};

describe('allocationCaption', () => {
  const two: Allocation = {
    processes: [
      { total: 10, meshes: [10] },
      { total: 10, meshes: [10] },
    ],
    meshProcess: [0, 1],
  };
  it.each([
    [
      allocation,
      mpiLayout(8, 3),
      '3 MPI processes of 2 threads each, 52% balanced, 2 cores unused',
    ],
    [two, mpiLayout(2, 2), '2 MPI processes, 100% balanced'],
    [
      { processes: [{ total: 5, meshes: [5] }], meshProcess: [0] },
      mpiLayout(1, 1),
      '1 MPI process, 100% balanced',
    ],
    [two, mpiLayout(5, 2), '2 MPI processes of 2 threads each, 100% balanced, 1 core unused'],
  ])('%#: %s', (chosen, layout, caption) => {
    expect(allocationCaption(chosen, layout)).toBe(caption);
  });
});

describe('AllocationChart', () => {
  it('draws one column per process, its meshes stacked largest first, in proportion', () => {
    const { container } = render(
      <AllocationChart allocation={allocation} meshCells={meshCells} layout={mpiLayout(8, 3)} />,
    );
    const columns = [...container.querySelectorAll<HTMLElement>('[data-process]')];
    expect(columns.map((c) => c.style.height)).toEqual(['96px', `${(7000 / 12500) * 96}px`, '0px']);
    expect(columns.map((c) => c.title)).toEqual([
      'Process 0: 12,500 cells in 2 meshes',
      'Process 1: 7,000 cells in 3 meshes',
      'Process 2: 0 cells in 0 meshes',
    ]);
    const blocks = (column: HTMLElement) =>
      [...column.querySelectorAll<HTMLElement>('[data-mesh]')].map((b) => ({
        title: b.title,
        bottom: parseFloat(b.style.bottom),
        height: parseFloat(b.style.height),
        rounded: b.style.borderTopLeftRadius !== '0px' && b.style.borderTopLeftRadius !== '',
      }));
    // Stacked from the foot, largest first: each a pixel and its share of the
    // 92 px left after those pixels and one 2 px gap.
    const first = 1 + (92 * 12000) / 12500;
    expect(blocks(columns[0])).toEqual([
      { title: 'Mesh 1: 12,000 cells (process 0)', bottom: 0, height: first, rounded: false },
      {
        title: 'Mesh 3: 500 cells (process 0)',
        bottom: first + 2,
        height: 1 + (92 * 500) / 12500,
        rounded: true,
      },
    ]);
    expect(blocks(columns[1]).map((b) => b.title)).toEqual([
      'Mesh 2: 3,000 cells (process 1)',
      'Mesh 4: 2,500 cells (process 1)',
      'Mesh 5: 1,500 cells (process 1)',
    ]);
    expect(screen.getByTestId('average-line').style.bottom).toBe(`${(19500 / 3 / 12500) * 96}px`);
    expect(screen.getByRole('img').getAttribute('aria-label')).toBe(
      '3 MPI processes of 2 threads each, 52% balanced, 2 cores unused. ' +
        'Busiest process 12,500 cells, average 6,500.',
    );
    expect(screen.getByText('Cells per process (busiest 12,500)')).toBeTruthy();
  });

  it('draws empty processes without dividing by zero', () => {
    const empty: Allocation = {
      processes: [
        { total: 0, meshes: [0] },
        { total: 0, meshes: [] },
      ],
      meshProcess: [0],
    };
    const { container } = render(
      <AllocationChart allocation={empty} meshCells={[0]} layout={mpiLayout(2, 1)} />,
    );
    const heights = [...container.querySelectorAll<HTMLElement>('[data-process]')].map(
      (c) => c.style.height,
    );
    expect(heights).toEqual(['0px', '0px']);
    expect(screen.getByRole('img').getAttribute('aria-label')).toBe(
      '1 MPI process of 2 threads each, 100% balanced. Busiest process 1 cells, average 0.',
    );
  });

  // One process with `count` meshes, mesh i of 1000 + i cells.
  function oneProcess(count: number) {
    const cells = Array.from({ length: count }, (_, i) => 1000 + i);
    const total = cells.reduce((a, b) => a + b, 0);
    const { container } = render(
      <AllocationChart
        allocation={{ processes: [{ total, meshes: cells }], meshProcess: cells.map(() => 0) }}
        meshCells={cells}
        layout={mpiLayout(1, count)}
      />,
    );
    const column = container.querySelector<HTMLElement>('[data-process]')!;
    const drawn = [...column.children].map((b) => (b as HTMLElement).style);
    return { column, drawn, total };
  }

  it.each([
    [40, 40],
    [96, 96],
    [255, 1],
    [10_000, 1],
  ])('keeps the blocks of %i meshes in one process within its column', (count, blocks) => {
    const { column, drawn } = oneProcess(count);
    expect(column.style.height).toBe('96px');
    expect(drawn).toHaveLength(blocks);
    for (const block of drawn) {
      expect(parseFloat(block.bottom)).toBeGreaterThanOrEqual(0);
      expect(parseFloat(block.bottom) + parseFloat(block.height)).toBeLessThanOrEqual(96 + 1e-9);
    }
  });

  it('draws more meshes than its column has pixels as one bar with their count', () => {
    const { column, total } = oneProcess(10_000);
    const bar = column.querySelector<HTMLElement>('[data-meshes]')!;
    expect(bar.dataset.meshes).toBe('10000');
    expect(bar.style.height).toBe('96px');
    expect(bar.textContent).toBe('10,000');
    expect(column.title).toBe(
      `Process 0: ${new Intl.NumberFormat('en-GB').format(total)} cells in 10000 meshes`,
    );
  });
});
