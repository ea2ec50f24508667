// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { analyseMeshes } from './analyseMeshes';
import { AnalyserModule } from './analyserModule';
import { countMeshLines } from './countMeshLines';
import { FdsParseError } from './FdsParseError';
import { compiledModule, meshesText } from './testModule';

describe('countMeshLines', () => {
  it.each([
    ['&MESH IJK=1,1,1 /\n&MESH IJK=1,1,1 /', 2],
    ['&MESHX IJK=1,1,1 /', 1],
    ['  &MESH IJK=1,1,1 /', 0],
    ['&mesh ijk=1,1,1 /', 0],
    ['&OBST /\r\n&MESH IJK=1,1,1 /\r\n', 1],
    ['', 0],
  ])('counts %j as %i', (text, count) => {
    expect(countMeshLines(text)).toBe(count);
  });
});

describe('analyseMeshes', () => {
  const module = new AnalyserModule(compiledModule);

  it('allocates for 1 to N processes, one allocation per process count', () => {
    const text = '&MESH IJK=10,10,1 /\n&MESH IJK=5,10,1 /\n&MESH IJK=5,10,1 /\n&MESH IJK=3,10,1 /';
    expect(analyseMeshes(module, text)).toEqual({
      meshCells: [100, 50, 50, 30],
      daemonMeshes: 4,
      allocations: [
        { processes: [{ total: 230, meshes: [100, 50, 50, 30] }], meshProcess: [0, 0, 0, 0] },
        {
          processes: [
            { total: 130, meshes: [100, 30] },
            { total: 100, meshes: [50, 50] },
          ],
          meshProcess: [0, 1, 1, 0],
        },
        {
          processes: [
            { total: 100, meshes: [100] },
            { total: 80, meshes: [50, 30] },
            { total: 50, meshes: [50] },
          ],
          meshProcess: [0, 1, 2, 1],
        },
        {
          processes: [
            { total: 100, meshes: [100] },
            { total: 50, meshes: [50] },
            { total: 50, meshes: [50] },
            { total: 30, meshes: [30] },
          ],
          meshProcess: [0, 1, 2, 3],
        },
      ],
    });
  });

  it.each([
    ['no MESH group, but a longer name counted', "&HEAD CHID='a' /\n&MESHX IJK=1,1,1 /", [], 1, 0],
    ['a lower-case mesh group', '&mesh ijk=2,2,2 /', [], 0, 0],
    ['an indented mesh only', '  &MESH IJK=2,2,2 /', [8], 0, 1],
    [
      'fewer mesh lines than meshes',
      '&MESH IJK=1,1,1 /\n &MESH IJK=2,1,1 /\n &MESH IJK=3,1,1 /',
      [1, 2, 3],
      1,
      1,
    ],
    [
      'more mesh lines than meshes',
      '&MESH IJK=1,1,1 /\n&MESH IJK=2,1,1 /\n&MESHX /\n&MESHY /',
      [1, 2],
      4,
      2,
    ],
    [
      '40 meshes on 40 lines',
      meshesText(40),
      Array.from({ length: 40 }, (_, k) => 100 * (k + 1)),
      40,
      32,
    ],
  ])('bounds the allocations for %s', (_name, text, meshCells, daemonMeshes, count) => {
    const analysis = analyseMeshes(module, text);
    expect(analysis.meshCells).toEqual(meshCells);
    expect(analysis.daemonMeshes).toBe(daemonMeshes);
    expect(analysis.allocations).toHaveLength(count);
    analysis.allocations.forEach((allocation, k) => {
      expect(allocation.processes).toHaveLength(k + 1);
      expect(allocation.meshProcess).toHaveLength(meshCells.length);
    });
  });

  it.each([
    [
      'logicals without their closing period outside the meshes',
      [
        "&HEAD CHID='atrium' /",
        '&MESH IJK=16,16,32, XB=0.0,1.6,0.0,1.6,0.0,3.2 /',
        "&SLCF XB=0.0,1.6,0.0,1.6,0.0,3.2, QUANTITY='TEMPERATURE',VECTOR=.TRUE / 3D slice",
        '&DUMP DT_RESTART=300., SMOKE3D = .FALSE /',
        '&TAIL /',
      ].join('\n'),
      [8192],
      1,
    ],
    [
      'a 15 x 17 MULT and an N_UPPER MULT beside a plain mesh',
      [
        "&MULT ID='floor', DX=1.6, DY=1.6, I_UPPER=14, J_UPPER=16 /",
        "&MULT ID='stack', DZ=3.2, N_LOWER=1, N_UPPER=3 /",
        "&MESH IJK=8,8,16, XB=0.0,1.6,0.0,1.6,0.0,3.2, MULT_ID='floor' /",
        '&MESH IJK=4,4,4, XB=-1.0,0.0,0.0,1.0,0.0,1.0 /',
        "&MESH IJK=2,2,2, XB=-2.0,-1.0,0.0,1.0,0.0,1.0, MULT_ID='stack' /",
      ].join('\n'),
      [...Array<number>(255).fill(1024), 64, 8, 8, 8],
      3,
    ],
    ['a MESH without IJK', '&MESH XB=0.0,1.0,0.0,1.0,0.0,1.0 /\n&MESH IJK=2,2,2 /', [1000, 8], 2],
  ])('counts the meshes FDS makes for %s', (_name, text, meshCells, daemonMeshes) => {
    const analysis = analyseMeshes(module, text);
    expect(analysis.meshCells).toEqual(meshCells);
    expect(analysis.daemonMeshes).toBe(daemonMeshes);
    expect(analysis.allocations).toHaveLength(Math.min(daemonMeshes, meshCells.length));
    const last = analysis.allocations[analysis.allocations.length - 1];
    expect(last.meshProcess).toHaveLength(meshCells.length);
    expect(last.processes.reduce((sum, process) => sum + process.total, 0)).toBe(
      meshCells.reduce((sum, cells) => sum + cells, 0),
    );
  });

  it('throws the module error with its position', () => {
    let error: unknown;
    try {
      analyseMeshes(module, '&MESH IJK=1,1,1 /\n&MESH IJK=10,10 /');
    } catch (caught) {
      error = caught;
    }
    expect(error).toBeInstanceOf(FdsParseError);
    expect(error).toMatchObject({
      message: 'incorrect number of IJK parameters',
      line: 2,
      column: 1,
    });
  });
});
