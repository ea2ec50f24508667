// "Distributions": the organisation's shared sets of runs with their share
// links, 20 to a page.
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { useNavigate } from 'react-router';
import type { DistributionRecord } from '../../../core/distributionRecord';
import { useAuth } from '../../data/AuthProvider';
import { Button } from '../../kit/Button';
import { monthYear } from '../../kit/format';
import { MiddleEllipsis } from '../../kit/MiddleEllipsis';
import { PageHeader } from '../../kit/PageHeader';
import { Panel } from '../../kit/Panel';
import { Table, type TableEntry } from '../../kit/Table';
import { distributionColumns, distributionsPage, modelCount } from './distributionRules';
import { VisibilityBadge } from './VisibilityBadge';

export const copiedMarkMs = 2000;

const muted: CSSProperties = { color: 'var(--ink-mute)' };
type Listing =
  | { state: 'loading' }
  | { state: 'failed' }
  | { state: 'loaded'; distributions: DistributionRecord[] };

function distributionEntry(
  distribution: DistributionRecord,
  copied: boolean,
  copy: (distribution: DistributionRecord) => void,
): TableEntry {
  const created = monthYear(distribution.created);
  return {
    key: distribution.id,
    data: { 'data-distribution': distribution.id },
    cells: [
      <>
        <span style={{ display: 'block', fontFamily: 'var(--font-serif)', fontSize: 15 }}>
          {distribution.name}
        </span>
        <span style={{ display: 'block', fontSize: 11, ...muted }}>Created {created}</span>
      </>,
      <span style={{ fontFamily: 'var(--font-mono)' }}>{modelCount(distribution)}</span>,
      <VisibilityBadge isPublic={distribution.public} />,
      <span style={{ display: 'flex', alignItems: 'center', gap: 10, minWidth: 0 }}>
        {distribution.public && distribution.shareToken ? (
          <>
            <a
              href={distribution.shareUrl}
              target="_blank"
              rel="noopener noreferrer"
              title={distribution.shareUrl}
              style={{
                minWidth: 0,
                fontFamily: 'var(--font-mono)',
                fontSize: 12,
                color: 'var(--teal)',
              }}
            >
              {/* share links differ at their ends */}
              <MiddleEllipsis text={distribution.shareUrl} />
            </a>
            {/* as wide whichever label it shows, so the link keeps its room */}
            <Button
              variant="secondary"
              size="sm"
              className="copy-link-button"
              onClick={() => copy(distribution)}
              style={copied ? { color: 'var(--green)' } : undefined}
            >
              <span className="swap-label">
                <span aria-hidden={copied}>Copy</span>
                <span aria-hidden={!copied}>Copied!</span>
              </span>
            </Button>
          </>
        ) : (
          <Button variant="secondary" size="sm">
            Make public
          </Button>
        )}
      </span>,
      <span style={muted}>{created}</span>,
    ],
  };
}

export function DistributionsPage() {
  const { api } = useAuth();
  const navigate = useNavigate();
  const [listing, setListing] = useState<Listing>({ state: 'loading' });
  const [copiedId, setCopiedId] = useState<string>();
  const [page, setPage] = useState(0);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => {
    let live = true;
    (async () => {
      const distributions: DistributionRecord[] = [];
      for await (const distribution of await api.distributions()) distributions.push(distribution);
      return distributions;
    })().then(
      (distributions) => live && setListing({ state: 'loaded', distributions }),
      (error: unknown) => {
        console.error('Failed to load the distributions', error);
        if (live) setListing({ state: 'failed' });
      },
    );
    return () => {
      live = false;
    };
  }, [api]);

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const copy = (distribution: DistributionRecord) => {
    navigator.clipboard.writeText(distribution.shareUrl).then(
      () => {
        clearTimeout(copiedTimer.current);
        setCopiedId(distribution.id);
        copiedTimer.current = setTimeout(() => setCopiedId(undefined), copiedMarkMs);
      },
      (error: unknown) => console.error('Failed to copy the share link', error),
    );
  };

  let body;
  if (listing.state === 'loading') {
    body = (
      <p role="status" style={{ padding: '16px 20px', ...muted }}>
        Loading distributions…
      </p>
    );
  } else if (listing.state === 'failed') {
    body = (
      <p role="status" style={{ padding: '16px 20px', ...muted }}>
        Couldn't load distributions.
      </p>
    );
  } else if (listing.distributions.length === 0) {
    body = (
      <div style={{ padding: '40px 20px', textAlign: 'center' }}>
        <div aria-hidden="true" style={{ fontSize: 28, opacity: 0.3 }}>
          ⊕
        </div>
        <div style={{ fontFamily: 'var(--font-serif)', fontSize: 17, marginTop: 8 }}>
          No distributions yet
        </div>
        <div style={{ fontSize: 13, marginTop: 4, ...muted }}>
          Create one to share a set of completed runs.
        </div>
      </div>
    );
  } else {
    const { distributions } = listing;
    const shown = distributionsPage(distributions, page);
    body = (
      <>
        <Table
          name="distributions"
          columns={distributionColumns}
          entries={shown.shown.map((distribution) =>
            distributionEntry(distribution, copiedId === distribution.id, copy),
          )}
        />
        {shown.pageCount > 1 && (
          <div
            className="table-pager"
            style={{
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'space-between',
              gap: 12,
              padding: '12px 20px',
              borderTop: '1px solid var(--rule-soft)',
              fontSize: 12,
              ...muted,
            }}
          >
            <span>
              {distributions.length} distributions, page {shown.page + 1} of {shown.pageCount}
            </span>
            <span style={{ display: 'flex', gap: 8 }}>
              <Button
                variant="secondary"
                size="sm"
                disabled={shown.page === 0}
                onClick={() => setPage(shown.page - 1)}
              >
                Previous
              </Button>
              <Button
                variant="secondary"
                size="sm"
                disabled={shown.page === shown.pageCount - 1}
                onClick={() => setPage(shown.page + 1)}
              >
                Next
              </Button>
            </span>
          </div>
        )}
      </>
    );
  }

  return (
    <div>
      <PageHeader
        title="Distributions"
        actions={
          <Button onClick={() => void navigate('/distributions/new')}>New distribution</Button>
        }
      />
      <Panel title="All distributions" pageCard>
        {body}
      </Panel>
    </div>
  );
}
