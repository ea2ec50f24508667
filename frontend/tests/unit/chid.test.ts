// CHIDs from the service are outside input: the ones that cannot name a
// local model's files never reach a path, the local-model store, a download
// or Smokeview.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openDatabase } from '../../src/core/accountDb';
import { chidError, isValidChid } from '../../src/core/chid';
import { listDownloads, startDownload } from '../../src/core/downloadManager';
import {
  listLocalModels,
  localModelPaths,
  openLocalInSmokeview,
  putLocalModel,
} from '../../src/core/localModels';
import { fakeHost } from '../support/fakeHost';

const hostile: [string, string, string][] = [
  ['a traversal cut by a NUL', '../../../../tmp/target\u0000', 'Invalid character . at position 0'],
  ['a NUL', 'room\u0000x', 'Invalid character U+0000 at position 4'],
  ['a slash', 'etc/passwd', 'Invalid character / at position 3'],
  ['a backslash', '..\\..\\x', 'Invalid character . at position 0'],
  ['a bare backslash', 'a\\b', 'Invalid character \\ at position 1'],
  ['a line break', 'a\nb', 'Invalid character U+000A at position 1'],
  ['a space', 'my model', 'Invalid character   at position 2'],
  ['a dot name', '..', 'Invalid character . at position 0'],
  ['a hidden name', '.bashrc', 'Invalid character . at position 0'],
  ['a dot after a two-byte character', 'é.x', 'Invalid character . at position 2'],
  ['an empty text', '', 'CHID is empty'],
  ['51 bytes', 'x'.repeat(51), 'CHID too long'],
  ['26 two-byte characters', 'é'.repeat(26), 'CHID too long'],
  ['17 three-byte characters', '€'.repeat(17), 'CHID too long'],
  ['13 four-byte characters', '😀'.repeat(13), 'CHID too long'],
  ['17 lone surrogates (each written as U+FFFD)', '\ud800'.repeat(17), 'CHID too long'],
  ['a slash after a four-byte character', '😀/x', 'Invalid character / at position 4'],
  ['a dot after a three-byte character', '€.x', 'Invalid character . at position 3'],
  ['a long text with a space', `a ${'x'.repeat(60)}`, 'CHID too long'],
];

describe('chidError', () => {
  it.each(hostile)('refuses %s', (_, chid, reason) => {
    expect(chidError(chid)).toBe(reason);
    expect(isValidChid(chid)).toBe(false);
  });

  it.each([
    ['room'],
    ['Room_2-b'],
    ['x'.repeat(50)],
    ['é'.repeat(25)],
    ['Brandschutz+Ä'],
    ['€'.repeat(16)],
    ['😀'.repeat(12)],
    ['\ud800'.repeat(16)],
  ])('accepts %s', (chid) => {
    expect(chidError(chid)).toBeUndefined();
  });

  it('refuses what is not a text', () => {
    expect(isValidChid(undefined)).toBe(false);
    expect(isValidChid(42)).toBe(false);
  });
});

const opened: IDBDatabase[] = [];
let counter = 0;
async function open() {
  const db = await openDatabase(`vaskor.chid${++counter}`);
  opened.push(db);
  return db;
}

afterEach(() => {
  for (const db of opened.splice(0)) db.close();
});

describe('a CHID that cannot name files', () => {
  const traversal = '../../../../tmp/target\u0000';

  it.each(hostile)('with %s is no key of the local-model store', async (_, chid) => {
    const db = await open();
    const { host } = fakeHost();
    await expect(putLocalModel(db, host, chid, '/models')).rejects.toThrow('is not a valid CHID');
    expect(await listLocalModels(db)).toEqual([]);
    expect(host.writeAppDataFile).not.toHaveBeenCalled();
    expect(host.readLocalProgress).not.toHaveBeenCalled();
  });

  it('is left out when an older version stored it', async () => {
    const db = await open();
    const tx = db.transaction('local', 'readwrite');
    tx.objectStore('local').put({ chid: traversal, dir: '/models' });
    tx.objectStore('local').put({ chid: 'room', dir: '/models' });
    await new Promise((resolve) => tx.addEventListener('complete', resolve));
    expect(await listLocalModels(db)).toEqual([{ chid: 'room', dir: '/models' }]);
  });

  it('names no file and starts no Smokeview', async () => {
    const { host } = fakeHost();
    expect(() => localModelPaths({ chid: traversal, dir: '/models' })).toThrow(
      'is not a valid CHID',
    );
    await expect(openLocalInSmokeview(host, { chid: 'a/b', dir: '/models' })).rejects.toThrow(
      '"a/b" is not a valid CHID (Invalid character / at position 1).',
    );
    expect(host.openSmokeview).not.toHaveBeenCalled();
  });

  it('is not downloaded, and no folder is asked for', async () => {
    const db = await open();
    const pickDirectory = vi.fn(async () => '/home/user');
    const { host } = fakeHost({ pickDirectory });
    await expect(startDownload(db, host, { runId: 'vkr-1', chid: traversal })).rejects.toThrow(
      'is not a valid CHID',
    );
    expect(pickDirectory).not.toHaveBeenCalled();
    expect(host.downloadRun).not.toHaveBeenCalled();
    expect(listDownloads().some((entry) => entry.chid === traversal)).toBe(false);
  });
});
