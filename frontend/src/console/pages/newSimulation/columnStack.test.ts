import { describe, expect, it } from 'vitest';
import { stackMeshes } from './columnStack';

describe('stackMeshes', () => {
  it.each([
    ['no meshes', [], 10, []],
    [
      'gaps while they fit',
      [3, 1],
      10,
      [
        { bottom: 0, height: 1 + 6 * 0.75 },
        { bottom: 1 + 6 * 0.75 + 2, height: 1 + 6 * 0.25 },
      ],
    ],
    [
      'no gaps when a pixel each and the gaps would not fit',
      [1, 1, 1, 1],
      9,
      [
        { bottom: 0, height: 2.25 },
        { bottom: 2.25, height: 2.25 },
        { bottom: 4.5, height: 2.25 },
        { bottom: 6.75, height: 2.25 },
      ],
    ],
    [
      'empty meshes share the height',
      [0, 0],
      4,
      [
        { bottom: 0, height: 1 },
        { bottom: 3, height: 1 },
      ],
    ],
    [
      'a pixel each exactly',
      [5, 1, 1],
      3,
      [
        { bottom: 0, height: 1 },
        { bottom: 1, height: 1 },
        { bottom: 2, height: 1 },
      ],
    ],
    ['more meshes than pixels', [1, 1, 1, 1], 3.5, undefined],
    ['a mesh in a column under a pixel', [7], 0.5, undefined],
  ])('%s', (_, cells, height, blocks) => {
    expect(stackMeshes(cells, height, 2)).toEqual(blocks);
  });
});
