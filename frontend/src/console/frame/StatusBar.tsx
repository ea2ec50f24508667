// The bar under the console: resources in use, spend rate, outstanding bill,
// the age of the last run sync and the sync button.
import { Fragment, useEffect, useState, type MouseEvent, type ReactNode } from 'react';
import { hoverStyle } from '../kit/hoverStyle';
import { Icon, type IconDrawing } from '../kit/Icon';
import { radius } from '../kit/radius';
import {
  coresText,
  lastSyncText,
  memoryText,
  outstandingText,
  spendRateText,
  type MoneyCents,
  type StatusTexts,
} from './statusTexts';

export const clockRefreshMs = 30000;
export const syncFailedText = 'Sync failed';

export interface StatusBarProps {
  resources: { cores: number; memory: number };
  // When the last run sync ended in success.
  syncedAt: number | undefined;
  onSync: (hard: boolean) => Promise<void>;
  spendRate?: MoneyCents;
  outstanding?: { currency: string; total: number };
}

function StatusItem({
  texts,
  icon,
  small = false,
}: {
  texts: StatusTexts;
  icon?: IconDrawing;
  small?: boolean;
}) {
  return (
    <span
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        whiteSpace: 'nowrap',
        fontSize: small ? 11.5 : 12,
        color: small ? 'var(--ink-mute)' : 'var(--ink-soft)',
      }}
    >
      <span className="status-full">{texts.full}</span>
      <span className="status-short" style={{ alignItems: 'center', gap: 4 }}>
        {icon !== undefined ? <Icon drawing={icon} /> : null}
        {texts.short}
      </span>
    </span>
  );
}

function Divider() {
  return (
    <span
      className="status-divider"
      aria-hidden="true"
      style={{ width: 1, height: 14, background: 'var(--rule)' }}
    />
  );
}

const spinKeyframes = '@keyframes status-sync-spin { to { transform: rotate(360deg); } }';

export function StatusBar({ resources, syncedAt, onSync, spendRate, outstanding }: StatusBarProps) {
  const [now, setNow] = useState(() => Date.now());
  const [syncing, setSyncing] = useState(false);
  // The failure of the last sync this bar started and when it was, shown
  // until a sync (this bar's or another) ends well.
  const [syncFailure, setSyncFailure] = useState<{ text: string; at: number } | undefined>();
  const failure =
    syncFailure !== undefined && (syncedAt === undefined || syncedAt < syncFailure.at)
      ? syncFailure.text
      : undefined;

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), clockRefreshMs);
    return () => clearInterval(timer);
  }, []);

  const sync = (event: MouseEvent<HTMLButtonElement>) => {
    setSyncing(true);
    setSyncFailure(undefined);
    onSync(event.shiftKey)
      .catch((error: unknown) => {
        console.error('Failed to sync runs', error);
        const text = error instanceof Error ? error.message : String(error);
        setSyncFailure({ text, at: Date.now() });
      })
      .finally(() => {
        setSyncing(false);
        setNow(Date.now());
      });
  };

  const entries: ReactNode[] = [
    <StatusItem key="cores" texts={coresText(resources.cores)} icon="cores" />,
    <StatusItem key="memory" texts={memoryText(resources.memory)} icon="memory" />,
  ];
  if (spendRate !== undefined)
    entries.push(<StatusItem key="spend" texts={spendRateText(spendRate)} icon="spendRate" />);
  if (outstanding !== undefined)
    entries.push(
      <StatusItem key="outstanding" texts={outstandingText(outstanding)} icon="billing" />,
    );

  const button = hoverStyle(syncing ? null : { bg: 'var(--cream-soft)' }, {
    display: 'inline-flex',
    alignItems: 'center',
    justifyContent: 'center',
    width: 24,
    height: 24,
    border: 'none',
    borderRadius: radius.pill,
    background: 'transparent',
    color: 'var(--ink-soft)',
    cursor: syncing ? 'default' : 'pointer',
    opacity: syncing ? 0.6 : 1,
  });

  return (
    <>
      <style>{spinKeyframes}</style>
      <footer
        className="status-bar"
        style={{
          height: 34,
          flexShrink: 0,
          display: 'flex',
          alignItems: 'center',
          gap: 14,
          padding: '0 16px',
          background: 'var(--paper)',
          borderTop: '1px solid var(--rule)',
        }}
      >
        {entries.map((entry, i) => (
          <Fragment key={i}>
            {i > 0 ? <Divider /> : null}
            {entry}
          </Fragment>
        ))}
        <span style={{ flex: 1 }} />
        {failure !== undefined ? (
          <span
            role="status"
            className="status-sync-failed"
            title={failure}
            style={{ whiteSpace: 'nowrap', fontSize: 11.5, color: 'var(--failed-text)' }}
          >
            {syncFailedText}
          </span>
        ) : null}
        <StatusItem texts={lastSyncText(syncedAt, now)} small />
        <button
          type="button"
          aria-label="Sync now"
          title={syncing ? 'Syncing…' : 'Sync now (Shift-click for a full resync)'}
          disabled={syncing}
          onClick={sync}
          className={button.className}
          style={button.style}
        >
          <Icon
            drawing="sync"
            style={{
              fontSize: 20 / 0.85,
              animation: syncing ? 'status-sync-spin 0.9s linear infinite' : undefined,
            }}
          />
        </button>
      </footer>
    </>
  );
}
