// The two browser sign-ins, run by the shell and answered as a SignInResult.
import { ApiClient } from './apiClient';
import { CredentialSet, type SignInKind, type VaskorCredential } from './credentials';
import { isUnreachable } from './serviceReach';
import { invoke, listen } from './shell';
import { BearerTokenProvider } from './tokenProviders';

export type SignInStage = 'browser' | 'finishing';

export interface SignInError {
  code: string;
  message: string;
}

export type SignInResult =
  { success: true; data: CredentialSet } | { success: false; error: SignInError };

interface LoginResponse {
  success: boolean;
  data?: { type?: string; token: string } | null;
  error?: { code?: string; title?: string; detail?: string } | null;
}

export async function invokeSignIn(
  command: string,
): Promise<{ success: true; data: VaskorCredential } | { success: false; error: SignInError }> {
  const answer = await invoke<LoginResponse>(command);
  console.log(`${command} success:`, answer?.success);
  if (answer?.success === true && answer.data) {
    return { success: true, data: { ...answer.data, type: 'vaskor' } };
  }
  const error = answer?.error ?? undefined;
  return {
    success: false,
    error: {
      code: error?.code ?? 'Other',
      message: error?.detail || error?.title || 'Login failed',
    },
  };
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

// Who the account is, as the account chooser and the information pane show
// it: kept with the sign-in so that it can still be shown once the service
// refuses the sign-in's token.
export function accountDescription(
  me: Record<string, unknown>,
): Record<string, unknown> | undefined {
  const description: Record<string, unknown> = {};
  const name = text(me.name);
  const email = text(me.email);
  const orgName = text((me.org as { name?: unknown } | undefined)?.name);
  if (name !== undefined) description.name = name;
  if (email !== undefined) description.email = email;
  if (orgName !== undefined) description.org = { name: orgName };
  return Object.keys(description).length > 0 ? description : undefined;
}

// Why a sign-in whose user could not be read was not kept, with the
// failure's own text for the technical detail.
export function userUnreadText(failure: unknown): string {
  const detail = (failure instanceof Error ? failure.message : String(failure)).replace(/\.$/, '');
  return isUnreachable(failure)
    ? `Cannot reach Vaskor to finish signing in (${detail}). No account was added.`
    : `Vaskor did not say who signed in (${detail}). No account was added.`;
}

// The shell's answer carries only the token; the account it belongs to is
// asked of the service so that each account gets its own identifier and
// database, and who it is is kept with it. A sign-in whose user cannot be
// read is no account: it fails with `userUnreadText`.
async function withAccount(credential: VaskorCredential): Promise<VaskorCredential> {
  if (credential.account_id !== undefined) return credential;
  try {
    const client = new ApiClient(new BearerTokenProvider(credential.token));
    const { me, accountId } = await client.signedInUser();
    const userOrgInfo = accountDescription(me);
    return userOrgInfo === undefined
      ? { ...credential, account_id: accountId }
      : { ...credential, account_id: accountId, userOrgInfo };
  } catch (failure) {
    console.warn('could not find the account of the new sign-in', failure);
    throw new Error(userUnreadText(failure), { cause: failure });
  }
}

// A token the service has just issued through the given sign-in, as a saved
// sign-in of its account; throws when the service cannot tell whose it is.
export async function tokenSignIn(token: string, signIn: SignInKind): Promise<CredentialSet> {
  return new CredentialSet(await withAccount({ type: 'vaskor', token, signIn }));
}

// The shell's command of each browser sign-in.
const signInCommands: Record<SignInKind, string> = {
  microsoft: 'vk_login',
  password: 'vk_password_login',
};

export async function signInWith(
  signIn: SignInKind,
  onStage?: (stage: SignInStage) => void,
): Promise<SignInResult> {
  onStage?.('browser');
  const unlisten = await listen('vk-login-progress', () => onStage?.('finishing'));
  try {
    const result = await invokeSignIn(signInCommands[signIn]);
    if (!result.success) return result;
    let credential: VaskorCredential;
    try {
      credential = await withAccount({ ...result.data, signIn });
    } catch (failure) {
      const message = failure instanceof Error ? failure.message : String(failure);
      return { success: false, error: { code: 'UserUnread', message } };
    }
    return { success: true, data: new CredentialSet(credential) };
  } finally {
    unlisten();
  }
}

// Ends the shell's browser sign-in that still waits for the browser, which
// the user has cancelled in the program: its listener stops at once, so its
// browser page can no longer sign anyone in. Its answer still comes, as a
// failure the page drops.
export function cancelSignIn(): void {
  invoke('cancel_sign_in').catch((error: unknown) =>
    console.error('could not cancel the browser sign-in', error),
  );
}

export function signInWithMicrosoft(onStage?: (stage: SignInStage) => void): Promise<SignInResult> {
  return signInWith('microsoft', onStage);
}

export function signInWithPassword(onStage?: (stage: SignInStage) => void): Promise<SignInResult> {
  return signInWith('password', onStage);
}
