// The console's Microsoft sign-in inside the program: the program's own
// sign-in (the system browser and the shell's loopback listener), whose new
// sign-in is saved with the others and opened in the console, a full page
// load that starts the console with it. The page itself never leaves the
// program for the service's web sign-in.
import { CredentialStore } from '../../../core/credentialStore';
import { switchToConsole } from '../../../core/interfaceSwitch';
import { signInWithMicrosoft } from '../../../core/signIn';

// The failure's text, or none once the console is being opened.
export async function signInToProgramWithMicrosoft(): Promise<string | undefined> {
  const result = await signInWithMicrosoft();
  if (!result.success) return result.error.message;
  CredentialStore.load().addAccount(result.data);
  switchToConsole(result.data.id);
  return undefined;
}
