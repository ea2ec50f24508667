// The organisation's users.
import { useEffect, useState } from 'react';
import { useAuth } from '../../data/AuthProvider';
import { InfoCard } from '../../kit/InfoCard';
import { PageHeader } from '../../kit/PageHeader';
import { Table, type TableColumn, type TableEntry } from '../../kit/Table';
import { userInitials } from './userInitials';

interface OrgUser {
  id: string;
  name?: string | null;
  email?: string | null;
}

const mutedLine = { padding: '16px 22px', fontSize: 13, color: 'var(--ink-mute)' };

const userColumns: TableColumn[] = [
  { label: 'Name', width: 1 },
  { label: 'Email', width: 1 },
];

function userEntry(user: OrgUser): TableEntry {
  const name = user.name ?? '';
  return {
    key: user.id,
    cells: [
      <span style={{ display: 'flex', alignItems: 'center', gap: 10, minWidth: 0 }}>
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
      </span>,
      <span style={{ fontFamily: 'var(--font-mono)', fontSize: 12, color: 'var(--ink-soft)' }}>
        {user.email ?? ''}
      </span>,
    ],
  };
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
      <div className="page-gutter" style={{ padding: '20px 32px', maxWidth: 900 }}>
        <InfoCard title="All users" meta={users?.length ?? 0}>
          {users === undefined ? (
            <p style={mutedLine}>Loading users…</p>
          ) : users.length === 0 ? (
            <p style={mutedLine}>No users found.</p>
          ) : (
            <Table
              name="users"
              label="All users"
              columns={userColumns}
              entries={users.map(userEntry)}
            />
          )}
        </InfoCard>
      </div>
    </div>
  );
}
