import { describe, expect, it } from 'vitest';
import { coreCountInstanceType, isValidCoreCount } from '../../src/core/coreCount';
import { checkChid, checkFdsInputFile } from '../../src/core/fdsInputChecks';
import { fdsVersions } from '../../src/core/fdsVersions';
import { iteratorStream } from '../../src/core/iteratorStream';
import { baseName, dirName, joinPath } from '../../src/core/paths';
import { normaliseWorkspaceTabs } from '../../src/core/workspaceTabs';

describe('core counts', () => {
  it.each([
    [1, true],
    [32, true],
    [0, false],
    [33, false],
    [2.5, false],
    ['4', false],
    [NaN, false],
  ])('isValidCoreCount(%o) is %s', (n, ok) => {
    expect(isValidCoreCount(n)).toBe(ok);
  });

  it('names the instance type or refuses the count', () => {
    expect(coreCountInstanceType(8)).toBe('Cores8');
    expect(() => coreCountInstanceType(0)).toThrow(
      new RangeError('A run can use 1 to 32 cores, not 0'),
    );
    expect(() => coreCountInstanceType(33)).toThrow(RangeError);
  });
});

describe('normaliseWorkspaceTabs', () => {
  it.each([
    [{ tabs: [] }, []],
    [
      { tabs: [{ kind: 'workspace', id: 'w' }], project_ids: ['x'] },
      [{ kind: 'workspace', id: 'w' }],
    ],
    [
      { project_ids: ['a', 'b'] },
      [
        { kind: 'project', id: 'a' },
        { kind: 'project', id: 'b' },
      ],
    ],
    [{ tabs: null, project_ids: null }, []],
    [{}, []],
  ])('%o gives %o', (answer, expected) => {
    expect(normaliseWorkspaceTabs(answer)).toEqual(expected);
  });
});

describe('checkChid', () => {
  it('takes the first CHID in the file', () => {
    expect(checkChid("&HEAD CHID = 'room_fire-2', TITLE='x' /\n&HEAD CHID='other' /")).toEqual({
      ok: true,
      chid: 'room_fire-2',
    });
  });

  it.each([
    ['no HEAD line', '&TIME T_END=10. /'],
    ['a name with a space', "&HEAD CHID='room fire' /"],
    ['a name with a period', "&HEAD CHID='room.fire' /"],
    ['lower-case keyword', "&HEAD chid='room' /"],
  ])('finds no CHID in %s', (_, text) => {
    expect(checkChid(text)).toEqual({
      ok: false,
      errors: ['The CHID could not be found in the file.'],
    });
  });

  it('refuses a name over 40 characters but names it', () => {
    const long = 'a'.repeat(41);
    expect(checkChid(`CHID='${long}'`)).toEqual({
      ok: false,
      chid: long,
      errors: ['The CHID is longer than 40 characters.'],
    });
    expect(checkChid(`CHID='${'a'.repeat(40)}'`).ok).toBe(true);
  });
});

describe('checkFdsInputFile', () => {
  it.each([
    [
      'C:\\models\\room.FDS',
      "CHID='room'",
      { ok: false, errors: ['The file does not have the ".fds" extension.'] },
    ],
    [
      '/home/u/room',
      "CHID='room'",
      { ok: false, errors: ['The file does not have the ".fds" extension.'] },
    ],
    [
      'C:\\models\\room.fds',
      "CHID='hall'",
      { ok: false, errors: ['The file name does not match the CHID (hall).'] },
    ],
    ['/home/u/room.fds', "CHID='room'", { ok: true, chid: 'room', dir: '/home/u' }],
    ['room.fds', "CHID='room'", { ok: true, chid: 'room', dir: '' }],
    [
      '/m/room.fds',
      'no chid here',
      { ok: false, errors: ['The CHID could not be found in the file.'] },
    ],
    [
      `/m/${'b'.repeat(41)}.fds`,
      `CHID='${'a'.repeat(41)}'`,
      {
        ok: false,
        errors: [
          `The file name does not match the CHID (${'a'.repeat(41)}).`,
          'The CHID is longer than 40 characters.',
        ],
      },
    ],
  ])('%s with %s', (path, text, expected) => {
    expect(checkFdsInputFile(path, text)).toEqual(expected);
  });
});

describe('paths', () => {
  it.each([
    ['C:\\room.fds', 'C:\\', 'room.fds'],
    ['/room.fds', '/', 'room.fds'],
    ['a/b\\c.fds', 'a/b', 'c.fds'],
    ['room.fds', '', 'room.fds'],
    ['/home/u/x/', '/home/u/x', ''],
  ])('%s splits into %s and %s', (path, dir, base) => {
    expect(dirName(path)).toBe(dir);
    expect(baseName(path)).toBe(base);
  });

  it.each([
    ['C:\\models', 'x.out', 'C:\\models\\x.out'],
    ['/home/u', 'x.out', '/home/u/x.out'],
    ['C:\\models/sub', 'x', 'C:\\models/sub/x'],
    ['C:\\models\\', 'x', 'C:\\models\\x'],
    ['', 'x', '/x'],
  ])('joinPath(%s, %s) is %s', (dir, name, joined) => {
    expect(joinPath(dir, name)).toBe(joined);
  });
});

describe('iteratorStream', () => {
  it('pulls values only as the reader asks and closes at the end', async () => {
    let pulled = 0;
    async function* values() {
      for (const v of [1, 2, 3]) {
        pulled += 1;
        yield v;
      }
    }
    const reader = iteratorStream(values()).getReader();
    expect((await reader.read()).value).toBe(1);
    expect(pulled).toBeLessThan(3);
    expect((await reader.read()).value).toBe(2);
    expect((await reader.read()).value).toBe(3);
    expect((await reader.read()).done).toBe(true);
  });
});

describe('fdsVersions', () => {
  it('offers 26 versions, oldest first, without 6.7.2', () => {
    expect(fdsVersions).toHaveLength(26);
    expect(fdsVersions[0]).toBe('5.5.3');
    expect(fdsVersions.at(-1)).toBe('6.10.1');
    expect(fdsVersions).not.toContain('6.7.2');
  });
});
