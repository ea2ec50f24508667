// Many rows put into one store of one read-write transaction without holding
// the page: a chunk at a time, the next chunk put from the success of the last
// put of the one before. That keeps the transaction open (it ends in any task
// with no request pending) while the page draws and answers input between
// chunks.

export interface ChunkedPuts {
  // The error of a put that threw; the transaction was aborted for it.
  failure(): { error: unknown } | undefined;
}

// `put` puts one row and answers its request, or nothing for a row it leaves
// out (a chunk holds at least one put, unless no row is left). `stop` is asked
// before each next chunk; `end` is called after the last put, in the same
// transaction.
export function putInChunks<T>(
  transaction: IDBTransaction,
  rows: readonly T[],
  perChunk: number,
  put: (row: T, index: number) => IDBRequest | undefined,
  { stop, end }: { stop?: () => boolean; end?: () => void } = {},
): ChunkedPuts {
  let failure: { error: unknown } | undefined;
  const chunkFrom = (start: number): void => {
    let last: IDBRequest | undefined;
    let i = start;
    for (; i < rows.length && (i - start < perChunk || last === undefined); i++) {
      last = put(rows[i], i) ?? last;
    }
    if (i === rows.length) {
      end?.();
      return;
    }
    last?.addEventListener('success', () => {
      if (!stop?.()) chunkOrAbort(i);
    });
  };
  const chunkOrAbort = (start: number): void => {
    try {
      chunkFrom(start);
    } catch (error) {
      failure = { error };
      transaction.abort();
    }
  };
  chunkOrAbort(0);
  return { failure: () => failure };
}
