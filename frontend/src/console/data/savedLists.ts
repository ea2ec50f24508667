// A user's lists as the service last told them (the open tabs, the
// workspaces), kept in the account's cache so that a console started while
// the service cannot be reached shows them at once.
import { useEffect, useMemo, useState } from 'react';
import { openCache } from './cache';

export type SavedListName = 'workspaceTabs' | 'workspaces';

// Whose list it is: the user, in the cache of the user's account.
export interface ListOwner {
  accountId: string;
  userId: string;
}

const keyOf = (name: SavedListName, owner: ListOwner) => `${name}.${owner.userId}`;

// The text of each list as last read or kept, by account and key: a list the
// service tells again unchanged (each time it answers again) is not written.
const known = new Map<string, string>();
const knownKey = (name: SavedListName, owner: ListOwner) =>
  `${owner.accountId}/${keyOf(name, owner)}`;

export async function readSavedList(
  name: SavedListName,
  owner: ListOwner,
): Promise<unknown[] | undefined> {
  const db = await openCache(owner.accountId);
  const row = (await db.get('meta', keyOf(name, owner))) as { value?: unknown } | undefined;
  if (!Array.isArray(row?.value)) return undefined;
  known.set(knownKey(name, owner), JSON.stringify(row.value));
  return row.value;
}

export async function saveList(
  name: SavedListName,
  owner: ListOwner,
  list: readonly unknown[],
): Promise<void> {
  const key = knownKey(name, owner);
  const text = JSON.stringify(list);
  if (known.get(key) === text) return;
  known.set(key, text);
  try {
    const db = await openCache(owner.accountId);
    await db.put('meta', { key: keyOf(name, owner), value: list });
  } catch (error) {
    if (known.get(key) === text) known.delete(key);
    throw error;
  }
}

// Keeps the list without waiting; a failure is written to the console.
export function keepList(
  name: SavedListName,
  owner: ListOwner | undefined,
  list: readonly unknown[],
): void {
  if (owner === undefined) return;
  saveList(name, owner, list).catch((error: unknown) =>
    console.error(`Failed to keep the ${name}`, error),
  );
}

// One owner while the user and the account stay the same; none while either
// is unknown.
export function useListOwner(
  userId: string | undefined,
  accountId: string | undefined,
): ListOwner | undefined {
  return useMemo(
    () => (userId !== undefined && accountId !== undefined ? { userId, accountId } : undefined),
    [userId, accountId],
  );
}

export interface SavedList<T> {
  // Whether the read has ended (always, without an owner).
  read: boolean;
  // The items of the kept list that are items, or none when nothing was kept.
  list: T[] | undefined;
}

const sameOwner = (a: ListOwner | undefined, b: ListOwner | undefined) =>
  a?.accountId === b?.accountId && a?.userId === b?.userId;

// What was kept of the owner's list, read once per owner.
export function useSavedList<T>(
  name: SavedListName,
  owner: ListOwner | undefined,
  isItem: (value: unknown) => value is T,
): SavedList<T> {
  const [saved, setSaved] = useState<{ owner: ListOwner; list: T[] | undefined }>();
  const accountId = owner?.accountId;
  const userId = owner?.userId;
  useEffect(() => {
    if (accountId === undefined || userId === undefined) return;
    const read = { accountId, userId };
    let live = true;
    readSavedList(name, read).then(
      (list) => {
        if (live) setSaved({ owner: read, list: list?.filter(isItem) });
      },
      (error: unknown) => {
        console.error(`Failed to read the saved ${name}`, error);
        if (live) setSaved({ owner: read, list: undefined });
      },
    );
    return () => {
      live = false;
    };
  }, [name, accountId, userId, isItem]);
  if (owner === undefined) return { read: true, list: undefined };
  return sameOwner(saved?.owner, owner)
    ? { read: true, list: saved?.list }
    : { read: false, list: undefined };
}
