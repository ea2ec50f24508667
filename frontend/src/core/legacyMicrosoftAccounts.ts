// Records of the Microsoft credentials of earlier versions, kept so that
// their local models can be carried over to the account that signs in.

export interface LegacyMicrosoftAccount {
  dbKey: string;
  email?: string;
  accountId?: string;
}

export const legacyMicrosoftAccountsKey = 'VaskorLegacyMicrosoftAccounts';

export function readLegacyMicrosoftAccounts(): LegacyMicrosoftAccount[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(legacyMicrosoftAccountsKey) ?? '[]');
    return Array.isArray(value) ? (value as LegacyMicrosoftAccount[]) : [];
  } catch {
    return [];
  }
}

// An empty list removes the key.
export function writeLegacyMicrosoftAccounts(accounts: LegacyMicrosoftAccount[]): void {
  if (accounts.length === 0) localStorage.removeItem(legacyMicrosoftAccountsKey);
  else localStorage.setItem(legacyMicrosoftAccountsKey, JSON.stringify(accounts));
}

export function hasLegacyMicrosoftAccounts(): boolean {
  return readLegacyMicrosoftAccounts().length > 0;
}
