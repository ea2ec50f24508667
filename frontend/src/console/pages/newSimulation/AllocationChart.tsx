// The cells of each MPI process as a column of its meshes, busiest process
// full height, with the average marked; a process with more meshes than its
// column has pixels is one bar labelled with its mesh count.
import type { Allocation } from '../../../analyser';
import { radius } from '../../kit/radius';
import { stackMeshes } from './columnStack';
import { allocationBalance, meshesByProcess, type MpiLayout } from './meshAllocation';

const plotHeight = 96;
const gap = 2;
const cellsNumber = new Intl.NumberFormat('en-GB');

// A block of a column, `bottom` px up from its foot.
const blockStyle = (bottom: number, height: number, topRadius: number) =>
  ({
    position: 'absolute',
    left: 0,
    right: 0,
    bottom,
    height,
    background: 'var(--teal)',
    borderTopLeftRadius: topRadius,
    borderTopRightRadius: topRadius,
  }) as const;

const plural = (count: number, word: string, ending: string) =>
  `${count} ${word}${count === 1 ? '' : ending}`;

export function allocationCaption(allocation: Allocation, layout: MpiLayout): string {
  let caption = plural(layout.processes, 'MPI process', 'es');
  if (layout.threadsPerProcess > 1) caption += ` of ${layout.threadsPerProcess} threads each`;
  caption += `, ${Math.round(allocationBalance(allocation) * 100)}% balanced`;
  if (layout.idleCores > 0) caption += `, ${plural(layout.idleCores, 'core', 's')} unused`;
  return caption;
}

export interface AllocationChartProps {
  allocation: Allocation;
  meshCells: number[];
  layout: MpiLayout;
}

export function AllocationChart({ allocation, meshCells, layout }: AllocationChartProps) {
  const totals = allocation.processes.map((p) => p.total);
  const busiest = Math.max(1, ...totals);
  const average = totals.length === 0 ? 0 : totals.reduce((a, b) => a + b, 0) / totals.length;
  const caption = allocationCaption(allocation, layout);
  const byProcess = meshesByProcess(allocation, meshCells);
  const label =
    `${caption}. Busiest process ${cellsNumber.format(busiest)} cells, ` +
    `average ${cellsNumber.format(Math.round(average))}.`;
  return (
    <figure style={{ margin: 0 }}>
      <figcaption style={{ fontSize: 13, color: 'var(--ink-soft)', marginBottom: 8 }}>
        {caption}
      </figcaption>
      <div
        role="img"
        aria-label={label}
        style={{
          position: 'relative',
          // the rule below the plot, not inside its height
          boxSizing: 'content-box',
          height: plotHeight,
          display: 'flex',
          alignItems: 'flex-end',
          gap,
          borderBottom: '1px solid var(--rule)',
        }}
      >
        {allocation.processes.map((process, index) => {
          const meshes = byProcess[index] ?? [];
          const height = (process.total / busiest) * plotHeight;
          const blocks = stackMeshes(
            meshes.map((mesh) => meshCells[mesh]),
            height,
            gap,
          );
          const top = (position: number) => (position === meshes.length - 1 ? radius.small : 0);
          return (
            <div
              key={index}
              data-process={index}
              title={`Process ${index}: ${cellsNumber.format(process.total)} cells in ${plural(
                process.meshes.length,
                'mesh',
                'es',
              )}`}
              style={{ flex: '1 1 0', maxWidth: 48, height, position: 'relative' }}
            >
              {blocks === undefined ? (
                <div
                  data-meshes={meshes.length}
                  style={{
                    ...blockStyle(0, height, radius.small),
                    display: 'flex',
                    justifyContent: 'center',
                    overflow: 'hidden',
                    fontSize: 10,
                    lineHeight: '14px',
                    color: 'var(--bg)',
                  }}
                >
                  {height >= 14 && cellsNumber.format(meshes.length)}
                </div>
              ) : (
                meshes.map((mesh, position) => (
                  <div
                    key={mesh}
                    data-mesh={mesh}
                    title={`Mesh ${mesh + 1}: ${cellsNumber.format(meshCells[mesh])} cells (process ${index})`}
                    style={blockStyle(
                      blocks[position].bottom,
                      blocks[position].height,
                      top(position),
                    )}
                  />
                ))
              )}
            </div>
          );
        })}
        <div
          data-testid="average-line"
          style={{
            position: 'absolute',
            left: 0,
            right: 0,
            bottom: (average / busiest) * plotHeight,
            borderTop: '1px dashed var(--ink-mute)',
            pointerEvents: 'none',
          }}
        />
      </div>
      <div
        style={{
          display: 'flex',
          justifyContent: 'space-between',
          marginTop: 6,
          fontSize: 11,
          color: 'var(--ink-mute)',
        }}
      >
        <span>Cells per process (busiest {cellsNumber.format(busiest)})</span>
        <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
          <span style={{ width: 16, borderTop: '1px dashed var(--ink-mute)' }} />
          average
        </span>
      </div>
    </figure>
  );
}
