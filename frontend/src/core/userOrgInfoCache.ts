// The account description kept in local storage beside a credential.
import type { CredentialSet } from './credentials';

export function userOrgInfoKey(credentialId: string): string {
  return `${credentialId}.userOrgInfo`;
}

export class UserOrgInfoCache {
  credentialSet: CredentialSet;

  constructor(credentialSet: CredentialSet) {
    this.credentialSet = credentialSet;
  }

  get cachedUserOrgInfo(): unknown {
    const text = localStorage.getItem(userOrgInfoKey(this.credentialSet.id));
    if (text === null) return undefined;
    try {
      return JSON.parse(text);
    } catch (error) {
      console.error(text, error);
      return undefined;
    }
  }

  set cachedUserOrgInfo(info: unknown) {
    localStorage.setItem(userOrgInfoKey(this.credentialSet.id), JSON.stringify(info));
  }
}
