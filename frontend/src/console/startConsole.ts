// The console page's start: open the handed-over account, give its token to
// the shell and mount the console.
import { apiBaseUrl } from '../core/apiBase';
import type { CredentialSet } from '../core/credentials';
import { CredentialStore } from '../core/credentialStore';
import { desktopAdapter } from '../core/desktopAdapter';
import { activeAccountId, switchToClassic } from '../core/interfaceSwitch';
import { invoke } from '../core/shell';
import { offerUpdate } from '../core/updates';
import { confirmSwitchToClassic } from './confirmSwitchToClassic';
import { mountConsole } from './mountConsole';

function storedCredential(id: string): CredentialSet | undefined {
  try {
    return CredentialStore.load().credlist[id];
  } catch (error) {
    console.error('could not read the stored credentials', error);
    return undefined;
  }
}

// Answers how to take the mounted console down again (none when the page
// went on to the classic interface instead).
export function startConsole(): (() => void) | undefined {
  const id = activeAccountId();
  const set = id === undefined ? undefined : storedCredential(id);
  const credential = set?.credentials;
  if (credential === undefined || credential.type !== 'vaskor') {
    switchToClassic({ resume: false });
    return undefined;
  }
  // Without a shell (a plain browser, a frame) the call throws at once; the
  // console mounts all the same.
  Promise.resolve()
    .then(() => invoke('set_vk_creds', { token: credential.token }))
    .catch((error: unknown) => console.error("could not set the backend's sign-in", error));
  const unmount = mountConsole(document.getElementById('root')!, {
    token: credential.token,
    accountId: set?.accountId,
    apiEndpoint: apiBaseUrl,
    onExit: () => switchToClassic({ resume: false }),
    onSwitchToClassic: confirmSwitchToClassic,
    desktop: desktopAdapter,
  });
  offerUpdate(credential.account_id).catch((error: unknown) =>
    console.error('could not check for updates', error),
  );
  return unmount;
}
