// The console's own sign-in to the service's web session (a cookie).
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Link, useLocation, useNavigate, useSearchParams } from 'react-router';
import { useAuth } from '../../data/AuthProvider';
import { consoleSignUpPageUrl, loginUrl, microsoftLoginUrl } from '../../data/serviceAddresses';
import { useDesktopAdapter } from '../../kit/desktopAdapterContext';
import { Button } from '../../kit/Button';
import { hoverStyle } from '../../kit/hoverStyle';
import { radius } from '../../kit/radius';
import {
  SignInAlert,
  SignInField,
  SignInFooter,
  SignInHeading,
  SignInLayout,
  SignInLead,
  signInLinkStyle,
  unreachableServiceText,
} from '../../kit/SignInLayout';
import { MicrosoftLogo } from './MicrosoftLogo';
import { cancelSignIn } from '../../../core/signIn';
import { signInToProgramWithMicrosoft, signInToProgramWithPassword } from './programSignIn';
import { readableTarget, redirectPath } from './redirectPath';

export const wrongCredentialsText = 'Account ID, username or password is incorrect.';

// Shown when the console came here because the service refused the saved sign-in.
export const signInRefusedText =
  'Your login is no longer valid and has likely expired. Sign in again.';

export function signInFailedText(status: number): string {
  return `Sign in failed (${status}). Please try again.`;
}

function refusedText(status: number): string {
  return status === 400 || status === 401 ? wrongCredentialsText : signInFailedText(status);
}

function OrDivider() {
  const line = { flex: 1, height: 1, background: 'var(--rule)' };
  return (
    <div
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 12,
        margin: '22px 0',
        fontFamily: 'var(--font-mono)',
        fontSize: 10,
        textTransform: 'uppercase',
        letterSpacing: '0.12em',
        color: 'var(--ink-mute)',
      }}
    >
      <span style={line} />
      or
      <span style={line} />
    </div>
  );
}

const microsoftButtonLook = {
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  gap: 10,
  width: '100%',
  boxSizing: 'border-box',
  background: 'var(--paper)',
  border: '1px solid var(--rule)',
  borderRadius: radius.control,
  padding: '10px 16px',
  fontSize: 14,
  fontWeight: 500,
  color: 'var(--ink)',
  textDecoration: 'none',
} as const;

// On the web the service's own Microsoft sign-in; in the program the
// program's, so that the window stays on the program's pages.
function MicrosoftSignIn({
  redirectTo,
  inProgram,
  onFailure,
}: {
  redirectTo: string | undefined;
  inProgram: boolean;
  onFailure: (text: string | undefined) => void;
}) {
  const [busy, setBusy] = useState(false);
  // The number of the sign-in the page waits for. The user may close the
  // browser unfinished and the program waits minutes for it: Cancel or Escape
  // abandons it at once, the shell stops waiting for it, and its answer is
  // dropped whenever it comes.
  const current = useRef(0);
  const hover = hoverStyle(
    { bg: 'var(--cream-soft)', border: 'var(--ink-soft)' },
    microsoftButtonLook,
  );
  const abandon = () => {
    cancelSignIn();
    current.current += 1;
    setBusy(false);
  };
  useEffect(() => {
    if (!busy) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') abandon();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [busy]);
  if (!inProgram) {
    return (
      <a href={microsoftLoginUrl(redirectTo)} className={hover.className} style={hover.style}>
        <MicrosoftLogo />
        Sign in with Microsoft
      </a>
    );
  }
  const signIn = () => {
    const attempt = ++current.current;
    const wanted = () => current.current === attempt;
    setBusy(true);
    onFailure(undefined);
    signInToProgramWithMicrosoft(wanted)
      .then(
        (failure) => {
          if (wanted()) onFailure(failure);
        },
        (error: unknown) => {
          if (!wanted()) return;
          console.error('Failed to sign in with Microsoft', error);
          onFailure(error instanceof Error ? error.message : String(error));
        },
      )
      .finally(() => {
        if (wanted()) setBusy(false);
      });
  };
  return (
    <>
      <button
        type="button"
        disabled={busy}
        onClick={signIn}
        className={hover.className}
        style={{ ...hover.style, cursor: busy ? 'default' : 'pointer', fontFamily: 'inherit' }}
      >
        <MicrosoftLogo />
        {busy ? 'Signing in with Microsoft…' : 'Sign in with Microsoft'}
      </button>
      {busy && (
        <div
          style={{
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'space-between',
            gap: 12,
            marginTop: 10,
            fontSize: 13,
            color: 'var(--ink-mute)',
          }}
        >
          Continue signing in in your browser…
          <Button variant="ghost" size="sm" onClick={abandon}>
            Cancel
          </Button>
        </div>
      )}
    </>
  );
}

export function SignInPage() {
  const navigate = useNavigate();
  const { api } = useAuth();
  const inProgram = useDesktopAdapter() !== null;
  const [query] = useSearchParams();
  const redirectTo = query.get('redirect_to') ?? undefined;
  const [accountId, setAccountId] = useState('');
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const refused = (useLocation().state as { signInRefused?: boolean } | null)?.signInRefused;
  const [error, setError] = useState<string | undefined>(refused ? signInRefusedText : undefined);

  // In the program the shell must hold the sign-in too: a token, not the
  // web session's cookie.
  const signInToProgram = async (id: string, name: string, secret: string) => {
    try {
      const outcome = await signInToProgramWithPassword(id, name, secret);
      if (outcome.kind === 'refused') setError(refusedText(outcome.status));
      else if (outcome.kind === 'unreachable') setError(unreachableServiceText);
    } catch (failure) {
      console.error('Failed to sign in', failure);
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };

  const onSubmit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    setBusy(true);
    setError(undefined);
    if (inProgram) {
      await signInToProgram(accountId.trim(), username.trim(), password);
      return;
    }
    const body = new URLSearchParams();
    body.append('account_id', accountId.trim());
    body.append('username', username.trim());
    body.append('password', password);
    try {
      const response = await fetch(loginUrl(), {
        method: 'POST',
        credentials: 'include',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: body.toString(),
      });
      if (response.ok) {
        api.forgetToken();
        navigate(redirectPath(redirectTo));
      } else {
        setError(refusedText(response.status));
      }
    } catch {
      setError(unreachableServiceText);
    } finally {
      setBusy(false);
    }
  };

  return (
    <SignInLayout
      below={
        <div
          style={{
            marginTop: 32,
            textAlign: 'center',
            fontFamily: 'var(--font-mono)',
            fontSize: 11,
            letterSpacing: '0.04em',
            color: 'var(--ink-mute)',
            lineHeight: 1.8,
          }}
        >
          <div>Fire simulation in the cloud, from input file to results.</div>
          <div>© Vaskor Ltd. All rights reserved.</div>
        </div>
      }
    >
      <SignInHeading>Sign in</SignInHeading>
      <SignInLead>Enter your account credentials to continue.</SignInLead>
      <form onSubmit={(event) => void onSubmit(event)}>
        <SignInField
          id="account_id"
          label="Account ID"
          value={accountId}
          onChange={setAccountId}
          autoComplete="organization"
        />
        <SignInField
          id="username"
          label="Username"
          value={username}
          onChange={setUsername}
          autoComplete="username"
        />
        <SignInField
          id="password"
          label="Password"
          type="password"
          value={password}
          onChange={setPassword}
          autoComplete="current-password"
        />
        <SignInAlert text={error} />
        <Button type="submit" size="lg" disabled={busy} style={{ width: '100%' }}>
          {busy ? 'Signing in…' : 'Sign in'}
        </Button>
      </form>
      <OrDivider />
      <MicrosoftSignIn
        redirectTo={readableTarget(redirectTo)}
        inProgram={inProgram}
        onFailure={setError}
      />
      <SignInFooter>
        <a
          href="#"
          className="hover-underline"
          style={signInLinkStyle}
          onClick={(event) => {
            // the page's own top: the console's routes live in the fragment
            event.preventDefault();
            window.scrollTo(0, 0);
          }}
        >
          Forgot password?
        </a>
        <span style={{ display: 'inline-block', width: 20 }} />
        {inProgram ? (
          <a
            href={consoleSignUpPageUrl()}
            target="_blank"
            rel="noopener noreferrer"
            className="hover-underline"
            style={signInLinkStyle}
          >
            Create an account
          </a>
        ) : (
          <Link to="/signup" className="hover-underline" style={signInLinkStyle}>
            Create an account
          </Link>
        )}
      </SignInFooter>
    </SignInLayout>
  );
}
