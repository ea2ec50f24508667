// How a process's column of a given height stacks its meshes: a block each,
// at least a pixel high and in proportion to its cells above that, with gaps
// between blocks while they fit. None when there are more meshes than
// pixels: the column is then drawn as one bar.
export interface StackedBlock {
  bottom: number;
  height: number;
}

export function stackMeshes(
  cells: number[],
  height: number,
  gap: number,
): StackedBlock[] | undefined {
  const count = cells.length;
  if (count === 0) return [];
  if (count > height) return undefined;
  const gaps = count + gap * (count - 1) <= height ? gap : 0;
  const spare = height - count - gaps * (count - 1);
  const total = cells.reduce((a, b) => a + b, 0);
  let bottom = 0;
  return cells.map((c) => {
    const block = { bottom, height: 1 + spare * (total === 0 ? 1 / count : c / total) };
    bottom += block.height + gaps;
    return block;
  });
}
