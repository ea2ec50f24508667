// The signed-in user as the service last told it (GET /me), kept in the
// account's cache so that the console can show what it saved while the
// service cannot be reached.
import type { ConsoleUser } from './AuthProvider';
import { openCache } from './cache';

const signedInUserKey = 'signedInUser';

export function isConsoleUser(value: unknown): value is ConsoleUser {
  const user = value as Partial<ConsoleUser> | null;
  return (
    typeof user === 'object' &&
    user !== null &&
    typeof user.id === 'string' &&
    user.id !== '' &&
    typeof user.org?.account_id === 'string' &&
    user.org.account_id !== ''
  );
}

export async function saveSignedInUser(user: ConsoleUser): Promise<void> {
  const db = await openCache(user.org.account_id);
  await db.put('meta', { key: signedInUserKey, value: user });
}

export async function readSignedInUser(accountId: string): Promise<ConsoleUser | undefined> {
  const db = await openCache(accountId);
  const row = (await db.get('meta', signedInUserKey)) as { value?: unknown } | undefined;
  return isConsoleUser(row?.value) && row.value.org.account_id === accountId
    ? row.value
    : undefined;
}
