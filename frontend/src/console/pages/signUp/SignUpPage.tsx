// The console's sign-up: a new organisation account with the user as its
// admin, guarded by reCAPTCHA v3. The program loads no outside script into
// its pages, so there the sign-up is the service's web page, opened in the
// system browser.
import { useEffect, useState, type CSSProperties, type FormEvent } from 'react';
import { Link } from 'react-router';
import { consoleSignUpPageUrl, recaptchaSiteKey, signupUrl } from '../../data/serviceAddresses';
import { Button } from '../../kit/Button';
import { useDesktopAdapter } from '../../kit/desktopAdapterContext';
import { Icon } from '../../kit/Icon';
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
import { loadRecaptcha, recaptchaToken } from './recaptcha';

export const usernameForbiddenCharacters = [':', '?', '/', '&', '!', '='] as const;

export const forbiddenUsernameText = `Usernames can't contain any of ${usernameForbiddenCharacters.join(' ')}`;
export const recaptchaFailedText = 'Could not load reCAPTCHA. Check your connection.';

export function signUpFailedText(status: number): string {
  return `Sign up failed (${status}). Please try again.`;
}

const noteLinkStyle = { color: 'inherit' };

// A link that leads on, with the forward arrow after its text.
const forwardLinkStyle: CSSProperties = {
  ...signInLinkStyle,
  fontSize: 14,
  display: 'inline-flex',
  alignItems: 'center',
  gap: 4,
};

function Created({ email }: { email: string }) {
  return (
    <>
      <SignInHeading>Account created</SignInHeading>
      <SignInLead>
        We’ve emailed {email} your account ID, username and a temporary password to sign in with.
      </SignInLead>
      <Link to="/login" className="hover-underline" style={forwardLinkStyle}>
        Go to sign in <Icon drawing="forward" />
      </Link>
    </>
  );
}

function SignInFooterLink() {
  return (
    <SignInFooter>
      Already have an account?{' '}
      <Link to="/login" className="hover-underline" style={signInLinkStyle}>
        Sign in
      </Link>
    </SignInFooter>
  );
}

function SignUpInBrowser() {
  return (
    <SignInLayout>
      <SignInHeading>Create an account</SignInHeading>
      <SignInLead>
        New organisation accounts are created on the Vaskor web site, in your browser. Come back
        here to sign in once you have your account ID, username and password.
      </SignInLead>
      <a
        href={consoleSignUpPageUrl()}
        target="_blank"
        rel="noopener noreferrer"
        className="hover-underline"
        style={forwardLinkStyle}
      >
        Create an account in your browser <Icon drawing="forward" />
      </a>
      <SignInFooterLink />
    </SignInLayout>
  );
}

export function SignUpPage() {
  return useDesktopAdapter() === null ? <SignUpForm /> : <SignUpInBrowser />;
}

function SignUpForm() {
  const [company, setCompany] = useState('');
  const [username, setUsername] = useState('');
  const [email, setEmail] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string>();
  const [created, setCreated] = useState(false);

  useEffect(() => {
    // the token request shows the failure when it matters
    loadRecaptcha(recaptchaSiteKey()).catch(() => undefined);
  }, []);

  const onSubmit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (usernameForbiddenCharacters.some((c) => username.includes(c))) {
      setError(forbiddenUsernameText);
      return;
    }
    setBusy(true);
    setError(undefined);
    try {
      let token: string;
      try {
        token = await recaptchaToken(recaptchaSiteKey(), 'signup');
      } catch {
        setError(recaptchaFailedText);
        return;
      }
      const body = new URLSearchParams();
      body.append('companyname', company.trim());
      body.append('admin_username', username.trim());
      body.append('admin_email', email.trim());
      body.append('g-recaptcha-response', token);
      let response: Response;
      try {
        response = await fetch(signupUrl(), {
          method: 'POST',
          credentials: 'omit',
          headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
          body: body.toString(),
        });
      } catch {
        setError(unreachableServiceText);
        return;
      }
      if (response.ok) {
        setCreated(true);
        return;
      }
      const text = (await response.text().catch(() => '')).trim();
      setError(text !== '' ? text : signUpFailedText(response.status));
    } finally {
      setBusy(false);
    }
  };

  return (
    <SignInLayout>
      {created ? (
        <Created email={email.trim()} />
      ) : (
        <>
          <SignInHeading>Create an account</SignInHeading>
          <SignInLead>
            This creates a new organisation account, with you as its admin. Other users can be added
            once you’ve signed in.
          </SignInLead>
          <form onSubmit={(event) => void onSubmit(event)}>
            <SignInField
              id="companyname"
              label="Company name"
              value={company}
              onChange={setCompany}
              autoComplete="organization"
              required
            />
            <SignInField
              id="admin_username"
              label="Your username"
              value={username}
              onChange={setUsername}
              autoComplete="username"
              required
            />
            <SignInField
              id="admin_email"
              label="Your email"
              type="email"
              value={email}
              onChange={setEmail}
              autoComplete="email"
              required
            />
            <SignInAlert text={error} />
            <Button type="submit" size="lg" disabled={busy} style={{ width: '100%' }}>
              {busy ? 'Creating account…' : 'Create account'}
            </Button>
          </form>
          <p style={{ fontSize: 11, color: 'var(--ink-mute)', marginTop: 14 }}>
            This site is protected by reCAPTCHA and the Google{' '}
            <a
              href="https://policies.google.com/privacy"
              target="_blank"
              rel="noopener noreferrer"
              style={noteLinkStyle}
            >
              Privacy Policy
            </a>{' '}
            and{' '}
            <a
              href="https://policies.google.com/terms"
              target="_blank"
              rel="noopener noreferrer"
              style={noteLinkStyle}
            >
              Terms of Service
            </a>{' '}
            apply.
          </p>
        </>
      )}
      <SignInFooterLink />
    </SignInLayout>
  );
}
