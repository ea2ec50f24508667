// The console's sign-ins inside the program. The shell downloads with the
// token it is handed, so a sign-in here must end in a token, never in the
// service's web session (a cookie that only the web view holds): Microsoft
// through the program's own sign-in (the system browser and the shell's
// loopback listener), the password through the service's password exchange.
// The new sign-in is saved with the others and opened in the console, a full
// page load whose start hands its token to the shell.
import { apiOrigin } from '../../../core/apiBase';
import { sameCredential, type CredentialSet } from '../../../core/credentials';
import { CredentialStore } from '../../../core/credentialStore';
import { activeAccountId, switchToConsole } from '../../../core/interfaceSwitch';
import { signInWithMicrosoft, tokenSignIn } from '../../../core/signIn';
import { PasswordLoginError, PasswordTokenProvider } from '../../../core/tokenProviders';

// A new sign-in of the account the console showed takes the place of the
// sign-in the service no longer took; one of another account is kept beside it.
function openInConsole(set: CredentialSet): void {
  const store = CredentialStore.load();
  const active = activeAccountId();
  const replaced = active === undefined ? undefined : store.credlist[active];
  if (
    active !== undefined &&
    replaced !== undefined &&
    active !== set.id &&
    sameCredential(replaced, set)
  ) {
    store.replace(active, set);
  } else {
    store.addAccount(set);
  }
  switchToConsole(set.id);
}

// The failure's text, or none once the console is being opened. A sign-in
// that is no longer `wanted` when it ends (the user abandoned it) opens
// nothing and answers no failure.
export async function signInToProgramWithMicrosoft(
  wanted: () => boolean = () => true,
): Promise<string | undefined> {
  const result = await signInWithMicrosoft();
  if (!wanted()) return undefined;
  if (!result.success) return result.error.message;
  openInConsole(result.data);
  return undefined;
}

export type PasswordSignInOutcome =
  { kind: 'opened' } | { kind: 'refused'; status: number } | { kind: 'unreachable' };

export async function signInToProgramWithPassword(
  accountId: string,
  username: string,
  password: string,
): Promise<PasswordSignInOutcome> {
  const exchange = new PasswordTokenProvider(accountId, username, password, apiOrigin);
  let token: string;
  try {
    token = await exchange.acquireToken();
  } catch (error) {
    if (error instanceof PasswordLoginError) return { kind: 'refused', status: error.status };
    return { kind: 'unreachable' };
  }
  openInConsole(await tokenSignIn(token, 'password'));
  return { kind: 'opened' };
}
