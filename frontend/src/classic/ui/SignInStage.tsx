import { CircularProgress } from '@mui/material';
import type { SignInStage as Stage } from '../../core/signIn';

export function SignInStage({ stage }: { stage: Stage }) {
  if (stage === 'finishing') {
    return (
      <span className="sign-in-stage">
        <CircularProgress size={20} aria-label="Completing sign-in" /> Completing sign-in…
      </span>
    );
  }
  return <span className="sign-in-stage">Continue signing in in your browser…</span>;
}
