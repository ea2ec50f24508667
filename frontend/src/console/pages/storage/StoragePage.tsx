// The organisation's stored results by storage location.
import { useEffect, useState } from 'react';
import { useAuth } from '../../data/AuthProvider';
import { formatBytes } from '../../kit/formatBytes';
import { PageHeader } from '../../kit/PageHeader';
import { radius } from '../../kit/radius';
import { fetchStorage, type StorageUse } from './fetchStorage';

const pulseKeyframes = '@keyframes storage-pulse { 0%, 100% { opacity: 1 } 50% { opacity: 0.45 } }';

export function StoragePulse({ width, height }: { width: number; height: number }) {
  return (
    <span
      aria-label="Loading"
      role="status"
      style={{
        display: 'block',
        width,
        height,
        borderRadius: radius.small,
        background: 'var(--cream-soft)',
        animation: 'storage-pulse 1.2s ease-in-out infinite',
      }}
    >
      <style>{pulseKeyframes}</style>
    </span>
  );
}

const digits = new Intl.NumberFormat();

export function StorageTile({
  label,
  description,
  bytes,
}: {
  label: string;
  description: string;
  bytes: number | undefined;
}) {
  const size = bytes === undefined ? undefined : formatBytes(bytes);
  return (
    <section
      aria-label={label}
      style={{
        flex: '1 1 220px',
        background: 'var(--paper)',
        border: '1px solid var(--rule)',
        borderRadius: radius.container,
        padding: '18px 22px',
      }}
    >
      <div
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 11,
          textTransform: 'uppercase',
          letterSpacing: '0.08em',
          color: 'var(--ink-mute)',
          marginBottom: 10,
        }}
      >
        {label}
      </div>
      {size === undefined || bytes === undefined ? (
        <StoragePulse width={96} height={30} />
      ) : (
        <div
          title={`${digits.format(bytes)} bytes`}
          style={{ display: 'flex', alignItems: 'baseline', gap: 6 }}
        >
          <span
            className="storage-value"
            style={{ fontFamily: 'var(--font-serif)', fontSize: 36, color: 'var(--ink)' }}
          >
            {size.value}
          </span>
          <span className="storage-unit" style={{ fontSize: 18, color: 'var(--ink-mute)' }}>
            {size.unit}
          </span>
        </div>
      )}
      <p style={{ fontSize: 13, color: 'var(--ink-mute)', marginTop: 10 }}>{description}</p>
    </section>
  );
}

export function StoragePage() {
  const { api, user } = useAuth();
  const accountId = user?.org.account_id;
  const [use, setUse] = useState<StorageUse>();
  const [error, setError] = useState<string>();

  useEffect(() => {
    if (accountId === undefined) return;
    let live = true;
    fetchStorage(api, accountId).then(
      (answer) => {
        if (live) setUse(answer);
      },
      (failure: unknown) => {
        if (live) setError(failure instanceof Error ? failure.message : String(failure));
      },
    );
    return () => {
      live = false;
    };
  }, [api, accountId]);

  return (
    <div>
      <PageHeader title="Storage" />
      <div className="page-gutter" style={{ padding: '20px 32px' }}>
        {error !== undefined ? (
          <p style={{ fontFamily: 'var(--font-mono)', fontSize: 13, color: 'var(--red)' }}>
            Could not load storage usage: {error}
          </p>
        ) : (
          <div style={{ display: 'flex', flexWrap: 'wrap', gap: 16 }}>
            <StorageTile
              label="Standard"
              description="Results available for immediate download."
              bytes={use?.standard}
            />
            <StorageTile
              label="Archived"
              description="Results moved to cold storage."
              bytes={use?.archived}
            />
            <StorageTile
              label="Total"
              description="All stored results across every storage location."
              bytes={use === undefined ? undefined : use.standard + use.archived}
            />
          </div>
        )}
      </div>
    </div>
  );
}
