// The organisation's users.
import { useEffect, useState } from 'react';
import { useAuth } from '../../data/AuthProvider';
import { InfoCard } from '../../kit/InfoCard';
import { PageHeader } from '../../kit/PageHeader';
import { userInitials } from './userInitials';

interface OrgUser {
  id: string;
  name?: string | null;
  email?: string | null;
}

const columns = { display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 16, alignItems: 'center' };
const mutedLine = { padding: '16px 22px', fontSize: 13, color: 'var(--ink-mute)' };

function UserRow({ user }: { user: OrgUser }) {
  const name = user.name ?? '';
  return (
    <div
      role="row"
      style={{ ...columns, padding: '10px 22px', borderBottom: '1px solid var(--rule-soft)' }}
    >
      <div role="cell" style={{ display: 'flex', alignItems: 'center', gap: 10, minWidth: 0 }}>
        <span
          aria-hidden="true"
          style={{
            width: 28,
            height: 28,
            flexShrink: 0,
            borderRadius: '50%',
            display: 'inline-flex',
            alignItems: 'center',
            justifyContent: 'center',
            fontFamily: 'var(--font-mono)',
            fontSize: 11,
            fontWeight: 600,
            color: 'var(--teal)',
            background: 'color-mix(in srgb, var(--teal) 12%, transparent)',
          }}
        >
          {userInitials(name)}
        </span>
        <span style={{ fontSize: 14, color: 'var(--ink)' }}>{name}</span>
      </div>
      <span
        role="cell"
        style={{ fontFamily: 'var(--font-mono)', fontSize: 12, color: 'var(--ink-soft)' }}
      >
        {user.email ?? ''}
      </span>
    </div>
  );
}

export function UsersPage() {
  const { api } = useAuth();
  const [users, setUsers] = useState<OrgUser[]>();

  useEffect(() => {
    let live = true;
    api.users<{ users?: OrgUser[] }>().then(
      (answer) => {
        if (live) setUsers(answer.users ?? []);
      },
      (error: unknown) => {
        console.error('Failed to load the users', error);
        if (live) setUsers([]);
      },
    );
    return () => {
      live = false;
    };
  }, [api]);

  return (
    <div>
      <PageHeader title="Users" />
      <div style={{ padding: '20px 32px', maxWidth: 900 }}>
        <InfoCard title="All users" meta={users?.length ?? 0}>
          {users === undefined ? (
            <p style={mutedLine}>Loading users…</p>
          ) : users.length === 0 ? (
            <p style={mutedLine}>No users found.</p>
          ) : (
            <div role="table" aria-label="All users">
              <div
                role="row"
                style={{
                  ...columns,
                  padding: '10px 22px',
                  borderBottom: '1px solid var(--rule)',
                  fontFamily: 'var(--font-mono)',
                  fontSize: 10,
                  textTransform: 'uppercase',
                  letterSpacing: '0.1em',
                  color: 'var(--ink-mute)',
                }}
              >
                <span role="columnheader">Name</span>
                <span role="columnheader">Email</span>
              </div>
              {users.map((user) => (
                <UserRow key={user.id} user={user} />
              ))}
            </div>
          )}
        </InfoCard>
      </div>
    </div>
  );
}
