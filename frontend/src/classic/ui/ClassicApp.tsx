// The classic interface: the account, its session and the page's panes.
import { useCallback, useEffect, useRef, useState } from 'react';
import { sameCredential, type CredentialSet, type SignInKind } from '../../core/credentials';
import type { CredentialStore } from '../../core/credentialStore';
import { switchToConsole, takeActiveAccount } from '../../core/interfaceSwitch';
import { useTooltipsCloseOnPress } from '../../core/pressedTooltips';
import { invokePlugin, listen } from '../../core/shell';
import { signInWith, type SignInResult, type SignInStage } from '../../core/signIn';
import { beginOpening } from '../model/earlyOpening';
import type { Model } from '../model/model';
import { showErrorDialog, type Session, type SessionOptions } from '../model/session';
import { AccountChooser, loadStore } from './AccountChooser';
import { DetailArea } from './DetailArea';
import { applyDownloadEvent } from './downloadEvents';
import { InfoPane, SwitchUserButton } from './InfoPane';
import { ModelPane } from './ModelPane';
import { modelMenuEntries, popupMenu } from './nativeMenu';
import { RepPanes, type RepKind } from './RepPanes';
import { representationFor } from './representationChoice';
import { RunDialog } from './RunDialog';
import { openSession, unsupportedSignInNotice } from './startSession';
import { TransactionPane } from './TransactionPane';
import './classic.css';

function initialAccount(): { store: CredentialStore; set: CredentialSet } | undefined {
  const store = loadStore();
  const id = takeActiveAccount();
  const set = id === undefined ? undefined : store.credlist[id];
  if (!set) return undefined;
  beginOpening(set.dbKey);
  return { store, set };
}

function askDifferentAccount(): Promise<string> {
  return invokePlugin<string>('dialog', 'message', {
    title: 'Different account',
    message:
      'You signed in with a different account from the one whose login expired. Replace the expired account with this one, or keep both?',
    kind: 'warning',
    buttons: { ok: 'Replace', cancel: 'Keep both' },
  });
}

// The panes beside the model list wait while the handed-over account's list
// is first read and drawn: their first drawing, and the requests they make,
// would share the page's time with that read. They are drawn once the list
// has been shown or the account cannot be opened, and at the latest after
// this long.
export const panesHeldAtMostMs = 2000;

export function ClassicApp({
  sessionOptions,
  panesHeldMs = panesHeldAtMostMs,
}: { sessionOptions?: SessionOptions; panesHeldMs?: number } = {}) {
  const [initial] = useState(initialAccount);
  const [chooserOpen, setChooserOpen] = useState(initial === undefined);
  const [notice, setNotice] = useState<string | undefined>(undefined);
  const [runDialogOpen, setRunDialogOpen] = useState(false);
  const [currentModel, setCurrentModel] = useState<Model | undefined>(undefined);
  const [currentRep, setCurrentRep] = useState<RepKind>('none');
  const [detailTab, setDetailTab] = useState(0);
  const [session, setSession] = useState<Session | undefined>(undefined);
  const [loadingSession, setLoadingSession] = useState<Session | undefined>(undefined);
  const sessionRef = useRef<Session | undefined>(undefined);
  const [panesShown, setPanesShown] = useState(initial === undefined);
  // An account's opening may end after the page has gone (closed, or a test
  // ended): what it tells then has nowhere to go.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const showPanes = useCallback(() => setPanesShown(true), []);
  useTooltipsCloseOnPress();
  useEffect(() => {
    if (panesShown) return;
    const timer = setTimeout(showPanes, panesHeldMs);
    return () => clearTimeout(timer);
  }, [panesShown, showPanes, panesHeldMs]);

  useEffect(() => {
    invokePlugin<string>('app', 'version')
      .then((version) => {
        document.title = `Vaskor Client v${version}`;
        return invokePlugin('window', 'set_title', { value: `Vaskor Client v${version}` });
      })
      .catch((error: unknown) => console.error('could not set the window title', error));
  }, []);

  const startSession = useCallback(
    (store: CredentialStore, set: CredentialSet) => {
      openSession(
        store,
        set,
        {
          begin(next) {
            const previous = sessionRef.current;
            sessionRef.current = next;
            setSession(next);
            setLoadingSession(next);
            setCurrentModel(undefined);
            setCurrentRep('none');
            setDetailTab(0);
            previous?.close();
          },
          isCurrent: (s) => sessionRef.current === s,
          loaded: (s) => setLoadingSession((loading) => (loading === s ? undefined : loading)),
        },
        sessionOptions,
      )
        .then((started) => {
          if (!started && mounted.current) {
            setNotice(unsupportedSignInNotice);
            setChooserOpen(true);
            showPanes();
          }
        })
        .catch((error: unknown) => {
          console.error('could not open the account', error);
          if (mounted.current) showPanes();
        });
    },
    [sessionOptions, showPanes],
  );

  const started = useRef(false);
  useEffect(() => {
    if (initial && !started.current) {
      started.current = true;
      startSession(initial.store, initial.set);
    }
  }, [initial, startSession]);

  useEffect(() => {
    if (!session) return;
    let unlisten: (() => void) | undefined;
    let live = true;
    listen('download-progress', (payload) => applyDownloadEvent(session, payload))
      .then((stop) => {
        if (live) unlisten = stop;
        else stop();
      })
      .catch((error: unknown) => console.error('could not follow the downloads', error));
    return () => {
      live = false;
      unlisten?.();
    };
  }, [session]);

  const onSelect = (result: SignInResult, store: CredentialStore) => {
    if (result.success) startSession(store, result.data);
  };

  const relogin = (signIn: SignInKind, setStage: (stage: SignInStage | undefined) => void) => {
    if (!session) return;
    const expired = session.config;
    const store = session.credentials;
    void (async () => {
      try {
        const result = await signInWith(signIn, setStage);
        if (!result.success) {
          await showErrorDialog('Login failed', result.error.message);
          return;
        }
        const fresh = result.data;
        if (sameCredential(expired, fresh)) {
          store.replace(expired.id, fresh);
        } else {
          const answer = await askDifferentAccount();
          if (answer === 'Replace') store.replace(expired.id, fresh);
          else store.addAccount(fresh);
        }
        startSession(store, fresh);
      } catch (error) {
        console.error('signing in again failed', error);
      } finally {
        setStage(undefined);
      }
    })();
  };

  const isVaskor = session?.config.type === 'vaskor';

  const switchUserMenu = () => {
    if (!session) return;
    void popupMenu([
      {
        id: 'switch-to-console',
        text: 'Switch to new console view',
        enabled: isVaskor,
        action: () => switchToConsole(session.config.id),
      },
    ]);
  };

  const selectModel = useCallback((model: Model) => {
    setCurrentModel(model);
    setCurrentRep((shown) => representationFor(model, shown));
  }, []);

  // The kind of copy and the tab shown stay chosen for the next model.
  const clearSelection = useCallback(() => setCurrentModel(undefined), []);

  const modelMenu = useCallback((model: Model) => {
    void popupMenu(modelMenuEntries(model));
  }, []);

  return (
    <main className="container">
      {panesShown && !session && (
        // Without an open account the way to the chooser stays.
        <div id="info-pane">
          <SwitchUserButton onClick={() => setChooserOpen(true)} />
        </div>
      )}
      {panesShown && session && (
        <InfoPane
          session={session}
          loading={loadingSession !== undefined && loadingSession === session}
          onSwitchUser={() => setChooserOpen(true)}
          onSwitchUserMenu={switchUserMenu}
          onRelogin={relogin}
        />
      )}
      {panesShown && <TransactionPane list={session?.tList} />}
      <div id="main">
        {session && currentModel && (
          <DetailArea
            session={session}
            model={currentModel}
            representation={currentRep}
            tab={detailTab}
            setTab={setDetailTab}
          />
        )}
      </div>
      <ModelPane
        session={session}
        loading={loadingSession !== undefined && loadingSession === session}
        currentModel={currentModel}
        onSelectModel={selectModel}
        onModelMenu={modelMenu}
        onSelectionHidden={clearSelection}
        onShown={showPanes}
      />
      {panesShown && (
        <RepPanes
          model={currentModel}
          current={currentModel ? currentRep : 'none'}
          setCurrent={setCurrentRep}
          openRunDialog={() => setRunDialogOpen(true)}
        />
      )}
      {isVaskor && (
        <button
          type="button"
          className="console-switch-button"
          title="Switch to the Vaskor console interface"
          onClick={() => switchToConsole(session.config.id)}
        >
          Switch to new console view
        </button>
      )}
      <AccountChooser
        open={chooserOpen}
        setOpen={setChooserOpen}
        notice={notice}
        onClose={() => setNotice(undefined)}
        onSelect={onSelect}
        apiBase={sessionOptions?.apiBase}
      />
      {session && (
        <RunDialog
          model={currentModel}
          session={session}
          open={runDialogOpen}
          setOpen={setRunDialogOpen}
        />
      )}
    </main>
  );
}
