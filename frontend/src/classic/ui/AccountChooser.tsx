// The account chooser: every saved sign-in, adding one and choosing one.
import {
  Alert,
  Dialog,
  DialogActions,
  DialogContent,
  DialogTitle,
  IconButton,
  List,
  ListItem,
} from '@mui/material';
import { useEffect, useState } from 'react';
import { apiBaseUrl } from '../../core/apiBase';
import { ApiClient } from '../../core/apiClient';
import { tokenProviderFor, type CredentialSet } from '../../core/credentials';
import { CredentialStore, hasEarlierSignIns } from '../../core/credentialStore';
import type { SignInResult } from '../../core/signIn';
import { AddAccountDialog } from './AddAccountDialog';
import { ClassicButton } from './ClassicButton';
import { DeleteIcon } from './icons';

interface OrgInfo {
  name?: unknown;
  displayName?: unknown;
}

interface UserOrgInfo {
  name?: unknown;
  email?: unknown;
  org?: OrgInfo;
  organisation?: OrgInfo;
  user?: { displayName?: unknown };
}

export function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function cachedOrg(info: UserOrgInfo | undefined): OrgInfo | undefined {
  return info?.org ?? info?.organisation;
}

export function accountRowLines(
  cached: unknown,
  me: UserOrgInfo | undefined,
): { first: string; second: string | undefined } {
  const info = (typeof cached === 'object' && cached !== null ? cached : undefined) as
    UserOrgInfo | undefined;
  const org = cachedOrg(info);
  const first =
    text(me?.name) ??
    text(info?.name) ??
    text(info?.email) ??
    text(org?.name) ??
    text(info?.user?.displayName) ??
    'Unknown User';
  const second =
    text(cachedOrg(me)?.name) ?? text(org?.name) ?? text(org?.displayName) ?? undefined;
  return { first, second };
}

export interface AccountRowProps {
  credentialSet: CredentialSet;
  onSelect: () => void;
  onRemove: () => void;
  apiBase?: string;
}

export function AccountRow({ credentialSet, onSelect, onRemove, apiBase }: AccountRowProps) {
  const [me, setMe] = useState<UserOrgInfo | undefined>(undefined);
  useEffect(() => {
    let live = true;
    const client = new ApiClient(tokenProviderFor(credentialSet.credentials), {
      api_endpoint: apiBase ?? apiBaseUrl,
    });
    client
      .me<UserOrgInfo>()
      .then((answer) => {
        if (live) setMe(answer);
      })
      .catch((error: unknown) => console.warn('could not read the account of a sign-in', error));
    return () => {
      live = false;
    };
  }, [credentialSet, apiBase]);
  const { first, second } = accountRowLines(credentialSet.getUserOrgInfo(), me);
  return (
    <ListItem
      disablePadding
      secondaryAction={
        <IconButton edge="end" aria-label="Remove account" onClick={onRemove}>
          <DeleteIcon htmlColor="#f44336" />
        </IconButton>
      }
    >
      <div
        className="cred-selection-button credButton"
        id={`cred-selection-button-${credentialSet.id}`}
        role="button"
        tabIndex={0}
        onClick={onSelect}
        onKeyDown={(event) => {
          if (event.key === 'Enter') onSelect();
        }}
      >
        <div>{first}</div>
        {second !== undefined && <div>{second}</div>}
      </div>
    </ListItem>
  );
}

export interface AccountChooserProps {
  onSelect: (result: SignInResult, store: CredentialStore) => void;
  open: boolean;
  setOpen: (open: boolean) => void;
  notice: string | undefined;
  onClose?: () => void;
  apiBase?: string;
}

export function loadStore(): CredentialStore {
  try {
    return CredentialStore.load();
  } catch (error) {
    console.error('could not read the stored credentials', error);
    return new CredentialStore();
  }
}

export function AccountChooser({
  onSelect,
  open,
  setOpen,
  notice,
  onClose,
  apiBase,
}: AccountChooserProps) {
  const [store, setStore] = useState(loadStore);
  const [adding, setAdding] = useState(() => Object.keys(store.credlist).length === 0);
  const reload = () => setStore(loadStore());
  useEffect(() => {
    if (open) setStore(loadStore());
  }, [open]);

  const close = () => {
    setOpen(false);
    onClose?.();
  };

  return (
    <Dialog open={open} onClose={close} fullWidth maxWidth="sm">
      <DialogTitle>
        {notice !== undefined ? 'Please sign in again' : 'Select an account:'}
      </DialogTitle>
      <DialogContent>
        {notice !== undefined ? <Alert severity="warning">{notice}</Alert> : <br />}
        <List id="account-list">
          {Object.values(store.credlist).map((set) => (
            <AccountRow
              key={set.id}
              credentialSet={set}
              apiBase={apiBase}
              onSelect={() => {
                close();
                onSelect({ success: true, data: set }, store);
              }}
              onRemove={() => {
                store.remove(set.id);
                store.store();
                reload();
              }}
            />
          ))}
        </List>
      </DialogContent>
      <DialogActions>
        <ClassicButton onClick={() => setAdding(true)}>Add another Account</ClassicButton>
        <ClassicButton onClick={close}>Close</ClassicButton>
      </DialogActions>
      <AddAccountDialog
        open={adding}
        setOpen={setAdding}
        earlierSignIns={hasEarlierSignIns(store)}
        onNewCredentials={(result) => {
          store.addAccount(result.data);
          reload();
        }}
      />
    </Dialog>
  );
}
