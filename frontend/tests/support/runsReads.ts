// Counts the reads of the whole runs store (getAll) made from the call on;
// the spy goes with vi.restoreAllMocks.
import { vi } from 'vitest';

export function countRunsReads(): { count: number } {
  const reads = { count: 0 };
  const getAll = IDBObjectStore.prototype.getAll;
  vi.spyOn(IDBObjectStore.prototype, 'getAll').mockImplementation(function (
    this: IDBObjectStore,
    ...args: Parameters<IDBObjectStore['getAll']>
  ) {
    if (this.name === 'runs') reads.count += 1;
    return getAll.apply(this, args);
  });
  return reads;
}
