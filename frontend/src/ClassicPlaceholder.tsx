// Stands in for the classic interface until it is built: it takes the
// handed-over account and lists the stored service sign-ins, each with the
// switch to the console.
import { useState } from 'react';
import type { CredentialSet } from './core/credentials';
import { CredentialStore } from './core/credentialStore';
import { switchToConsole, takeActiveAccount } from './core/interfaceSwitch';

function vaskorCredentials(): CredentialSet[] {
  try {
    return Object.values(CredentialStore.load().credlist).filter((set) => set.type === 'vaskor');
  } catch (error) {
    console.error('could not read the stored credentials', error);
    return [];
  }
}

export function ClassicPlaceholder() {
  const [opened] = useState(takeActiveAccount);
  const [credentials] = useState(vaskorCredentials);
  return (
    <main style={{ padding: 24, fontFamily: 'sans-serif' }}>
      <h1 style={{ fontSize: 20 }}>Vaskor Client</h1>
      <p id="classic-account">{opened === undefined ? 'No account open' : `Account ${opened}`}</p>
      <ul>
        {credentials.map((set) => (
          <li key={set.id}>
            {set.id}{' '}
            <button type="button" onClick={() => switchToConsole(set.id)}>
              Switch to console
            </button>
          </li>
        ))}
      </ul>
    </main>
  );
}
