// The information pane: the account, its core usage, its balance and the
// warnings of an expired sign-in, a service that cannot be reached or an
// outdated client.
import { Alert } from '@mui/material';
import { useEffect, useState } from 'react';
import type { SignInKind } from '../../core/credentials';
import { unreachableNotice } from '../../core/serviceReach';
import type { SignInStage as Stage } from '../../core/signIn';
import { useServiceReach } from '../../core/useServiceReach';
import type { Session, Usage, VersionCheck } from '../model/session';
import { text } from './AccountChooser';
import { ClassicButton } from './ClassicButton';
import { SignInStage } from './SignInStage';
import { UpdateButton } from './UpdateButton';
import { useEmitter } from './useEmitter';

export interface Logos {
  light_url?: unknown;
  dark_url?: unknown;
}

export function OrgLogo({ logos }: { logos: Logos | undefined }) {
  const light = typeof logos?.light_url === 'string' ? logos.light_url : undefined;
  const dark = typeof logos?.dark_url === 'string' ? logos.dark_url : undefined;
  const fallback = light ?? dark;
  if (fallback === undefined) return null;
  return (
    <picture>
      {light !== undefined && (
        <source
          srcSet={light}
          media={
            dark !== undefined
              ? '(prefers-color-scheme: light) or (prefers-color-scheme: no-preference)'
              : undefined
          }
        />
      )}
      {dark !== undefined && (
        <source
          srcSet={dark}
          media={light !== undefined ? '(prefers-color-scheme: dark)' : undefined}
        />
      )}
      <img src={fallback} alt="" />
    </picture>
  );
}

interface UserOrgInfo {
  name?: unknown;
  email?: unknown;
  org?: { name?: unknown };
}

export function AccountLine({ info, logos }: { info: unknown; logos: Logos | undefined }) {
  const user = (typeof info === 'object' && info !== null ? info : {}) as UserOrgInfo;
  const name = text(user.name);
  const email = text(user.email);
  const who = [name, email !== undefined ? `<${email}>` : undefined].filter(Boolean).join(' ');
  return (
    <div className="account-line">
      <OrgLogo logos={logos} />
      <div className="account-names">
        <span>{who}</span>
        <span>{text(user.org?.name) ?? ''}</span>
      </div>
    </div>
  );
}

export function SwitchUserButton({
  onClick,
  onMenu,
}: {
  onClick: () => void;
  onMenu?: (event: React.MouseEvent) => void;
}) {
  return (
    <ClassicButton
      sx={{ fontSize: 12 }}
      onClick={onClick}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu?.(event);
      }}
    >
      Switch User
    </ClassicButton>
  );
}

// A figure of the pane, kept with the session it belongs to.
interface Figure<T> {
  session: Session;
  value: T;
}

export interface InfoPaneProps {
  session: Session;
  // The session's first synchronisation is running.
  loading: boolean;
  onSwitchUser: () => void;
  onSwitchUserMenu: (event: React.MouseEvent) => void;
  onRelogin: (signIn: SignInKind, setStage: (stage: Stage | undefined) => void) => void;
}

const signInTexts: Record<SignInKind, string> = {
  microsoft: 'Sign in with Microsoft',
  password: 'Sign in with username and password',
};

// The way an expired account is offered to sign in again: the one it signed
// in with; Microsoft, as ever, for a sign-in saved before that was kept.
function reloginKind(session: Session): SignInKind {
  return session.config.signInKind ?? 'microsoft';
}

export function InfoPane({
  session,
  loading,
  onSwitchUser,
  onSwitchUserMenu,
  onRelogin,
}: InfoPaneProps) {
  useEmitter(session.unauthorizedChanged);
  // The figures read from the service are read again once it answers after
  // it could not be reached.
  const answeredAgain = useEmitter(session.answeredAgain);
  const { reach, failure } = useServiceReach(session.apiClient);
  const [version, setVersion] = useState<{ session: Session; check: VersionCheck }>();
  const [logos, setLogos] = useState<{ session: Session; logos: Logos }>();
  const [me, setMe] = useState<Figure<unknown>>();
  const [usage, setUsage] = useState<Figure<Usage | undefined>>();
  const [outstanding, setOutstanding] = useState<Figure<string | undefined>>();
  const [stage, setStage] = useState<Stage | undefined>(undefined);

  useEffect(() => {
    let live = true;
    session
      .checkClientVersion()
      .then((check) => live && setVersion({ session, check }))
      .catch((error: unknown) => console.error('could not check the client version', error));
    session.apiClient
      .orgLogos()
      .then((answer) => live && setLogos({ session, logos: answer }))
      .catch((error: unknown) => console.error('could not read the logos', error));
    session
      .updateOutstanding()
      .then(() => live && setOutstanding({ session, value: session.outstanding }))
      .catch((error: unknown) => console.error('could not read the balance', error));
    // Who is signed in, for an account saved without its description.
    if (session.config.getUserOrgInfo() === undefined) {
      session.apiClient
        .me()
        .then((answer) => live && setMe({ session, value: answer }))
        .catch((error: unknown) => console.error('could not read the signed-in user', error));
    }
    return () => {
      live = false;
    };
  }, [session, answeredAgain]);

  // The usage reads every cached run: it waits for the session's first
  // synchronisation, which reads them too and brings them up to date.
  useEffect(() => {
    if (loading) return;
    let live = true;
    session
      .updateCurrentUsage()
      .then((answer) => live && setUsage({ session, value: answer }))
      .catch((error: unknown) => console.error('could not compute the core usage', error));
    return () => {
      live = false;
    };
  }, [session, loading]);

  const check = version?.session === session ? version.check : undefined;
  const shownLogos = logos?.session === session ? logos.logos : undefined;
  // Until this session's own figures arrive: the usage saved for its account.
  const shownUsage = usage?.session === session ? usage.value : session.usage;
  const shownOutstanding = outstanding?.session === session ? outstanding.value : undefined;
  const accountInfo =
    session.config.getUserOrgInfo() ?? (me?.session === session ? me.value : undefined);

  return (
    <div id="info-pane">
      <SwitchUserButton onClick={onSwitchUser} onMenu={onSwitchUserMenu} />
      <ClassicButton
        id="currentCoresBox"
        sx={{ fontSize: 16 }}
        onClick={() => {
          session
            .updateCurrentUsage()
            .then((answer) => setUsage({ session, value: answer }))
            .catch((error: unknown) => console.error('could not compute the core usage', error));
        }}
      >
        Cores:{'\u00a0'}
        <span id="currentCoresSpan">{shownUsage?.used_cores ?? '-'}</span>
      </ClassicButton>
      <ClassicButton sx={{ fontSize: 16 }}>
        <span id="oustandingSpan">{shownOutstanding ?? ''}</span>
      </ClassicButton>
      <AccountLine info={accountInfo} logos={shownLogos} />
      {session.unauthorized && (
        <Alert
          severity="warning"
          action={
            stage !== undefined ? (
              <SignInStage stage={stage} />
            ) : (
              <ClassicButton
                sx={{ fontSize: 12 }}
                onClick={() => onRelogin(reloginKind(session), setStage)}
              >
                {signInTexts[reloginKind(session)]}
              </ClassicButton>
            )
          }
        >
          Your login is no longer valid and has likely expired. Sign in again to replace it.
        </Alert>
      )}
      {reach === 'unreachable' && (
        <Alert severity="warning" id="service-unreachable">
          {unreachableNotice}
          {failure !== undefined && <div className="service-failure">{failure}</div>}
        </Alert>
      )}
      {check?.outdated && (
        <Alert severity="warning" action={<UpdateButton accountId={session.config.accountId} />}>
          {`This client (v${check.clientVersion}) is out of date. The server requires v${String(check.minClientVersion)} or newer. Please update the client.`}
        </Alert>
      )}
    </div>
  );
}
