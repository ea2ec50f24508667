// Adds an account through one of the two browser sign-ins of the shell.
import { Alert, Dialog, DialogActions, DialogContent, DialogTitle } from '@mui/material';
import { useRef, useState } from 'react';
import {
  cancelSignIn,
  signInWithMicrosoft,
  signInWithPassword,
  type SignInResult,
  type SignInStage as Stage,
} from '../../core/signIn';
import { ClassicButton } from './ClassicButton';
import { SignInStage } from './SignInStage';
import msSignInButton from '../../assets/ms-symbollockup_signin_light.svg';

type SuccessfulSignIn = Extract<SignInResult, { success: true }>;

export interface AddAccountDialogProps {
  open: boolean;
  setOpen: (open: boolean) => void;
  onNewCredentials: (result: SuccessfulSignIn) => void;
  // Sign-ins of an earlier version are left: the dialog says that signing
  // in has changed.
  earlierSignIns?: boolean;
}

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function AddAccountDialog({
  open,
  setOpen,
  onNewCredentials,
  earlierSignIns = false,
}: AddAccountDialogProps) {
  const [stage, setStage] = useState<Stage | undefined>(undefined);
  const [error, setError] = useState<string | undefined>(undefined);
  // The number of the sign-in whose answer the dialog waits for. Closing the
  // dialog abandons it: the user may have closed the browser unfinished, and
  // the shell's wait can go on for minutes. The shell stops its wait, and an
  // abandoned sign-in's answer is dropped whenever it comes.
  const current = useRef(0);
  const busy = stage !== undefined;

  const signIn = async (run: (onStage: (stage: Stage) => void) => Promise<SignInResult>) => {
    const attempt = ++current.current;
    const live = () => current.current === attempt;
    setError(undefined);
    setStage('browser');
    try {
      const result = await run((next) => {
        if (live()) setStage(next);
      });
      if (!live()) return;
      if (result.success) {
        onNewCredentials(result);
        setOpen(false);
      } else {
        setError(result.error.message);
      }
    } catch (failure) {
      if (live()) setError(failureText(failure));
    } finally {
      if (live()) setStage(undefined);
    }
  };

  const close = () => {
    if (busy) cancelSignIn();
    current.current += 1;
    setStage(undefined);
    setOpen(false);
  };

  return (
    <Dialog open={open} onClose={close}>
      <DialogTitle>Add another account</DialogTitle>
      <DialogContent>
        <p>
          Sign in with your Microsoft account, or with your Vaskor username and password. Either way
          you'll sign in in your browser.
        </p>
        <img
          src={msSignInButton}
          className="msbutton"
          id="cred-selection-button-mslogin"
          alt="Sign in with Microsoft"
          role="button"
          aria-disabled={busy}
          onClick={() => {
            if (!busy) void signIn(signInWithMicrosoft);
          }}
        />
        <div>
          <ClassicButton disabled={busy} onClick={() => void signIn(signInWithPassword)}>
            Sign in with username and password
          </ClassicButton>
        </div>
        {stage !== undefined && <SignInStage stage={stage} />}
        {error !== undefined && <Alert severity="error">{error}</Alert>}
        {earlierSignIns && (
          <Alert severity="warning" sx={{ mt: 1 }}>
            The way Vaskor Client signs in has changed, so you may need to sign in to your accounts
            again. Your local models are kept.
          </Alert>
        )}
      </DialogContent>
      <DialogActions>
        <ClassicButton
          onClick={() => {
            setError(undefined);
            close();
          }}
        >
          Cancel
        </ClassicButton>
      </DialogActions>
    </Dialog>
  );
}
