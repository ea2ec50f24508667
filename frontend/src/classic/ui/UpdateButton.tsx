// Checks for an update of the program and installs it.
import { useState } from 'react';
import { checkForUpdate, installUpdate, type UpdateFraction } from '../../core/updates';
import { ClassicButton } from './ClassicButton';

type UpdateState =
  | { kind: 'idle' | 'checking' | 'none' | 'failed' }
  | { kind: 'downloading'; fraction: UpdateFraction };

export function updateButtonLabel(state: UpdateState): string {
  switch (state.kind) {
    case 'idle':
      return 'Update';
    case 'checking':
      return 'Checking...';
    case 'none':
      return 'No update available';
    case 'failed':
      return 'Update failed, retry';
    case 'downloading':
      return state.fraction === 'unknown'
        ? 'Downloading...'
        : `Downloading ${(state.fraction * 100).toFixed(0)}%`;
  }
}

export function UpdateButton({ accountId }: { accountId: string | undefined }) {
  const [state, setState] = useState<UpdateState>({ kind: 'idle' });
  const busy = state.kind === 'checking' || state.kind === 'downloading';
  const update = async () => {
    setState({ kind: 'checking' });
    try {
      const offer = await checkForUpdate(accountId);
      if (!offer) {
        setState({ kind: 'none' });
        return;
      }
      setState({ kind: 'downloading', fraction: 'unknown' });
      await installUpdate(offer, (fraction) => setState({ kind: 'downloading', fraction }));
    } catch (error) {
      console.error('the update failed', error);
      setState({ kind: 'failed' });
    }
  };
  return (
    <ClassicButton disabled={busy} sx={{ fontSize: 12 }} onClick={() => void update()}>
      {updateButtonLabel(state)}
    </ClassicButton>
  );
}
