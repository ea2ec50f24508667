// The two browser sign-ins, run by the shell and answered as a SignInResult.
import { ApiClient } from './apiClient';
import { CredentialSet, type VaskorCredential } from './credentials';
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

// The shell's answer carries only the token; the account it belongs to is
// asked of the service so that each account gets its own identifier and
// database. When the service cannot tell, the credential stays without one.
async function withAccountId(credential: VaskorCredential): Promise<VaskorCredential> {
  if (credential.account_id !== undefined) return credential;
  try {
    const client = new ApiClient(new BearerTokenProvider(credential.token));
    return { ...credential, account_id: await client.accountId() };
  } catch (error) {
    console.warn('could not find the account of the new sign-in', error);
    return credential;
  }
}

export async function signInWith(
  command: string,
  onStage?: (stage: SignInStage) => void,
): Promise<SignInResult> {
  onStage?.('browser');
  const unlisten = await listen('vk-login-progress', () => onStage?.('finishing'));
  try {
    const result = await invokeSignIn(command);
    if (!result.success) return result;
    return { success: true, data: new CredentialSet(await withAccountId(result.data)) };
  } finally {
    unlisten();
  }
}

export function signInWithMicrosoft(onStage?: (stage: SignInStage) => void): Promise<SignInResult> {
  return signInWith('vk_login', onStage);
}

export function signInWithPassword(onStage?: (stage: SignInStage) => void): Promise<SignInResult> {
  return signInWith('vk_password_login', onStage);
}
