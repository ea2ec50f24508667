// Finding completed runs by CHID or project and collecting the chosen ones.
import { memo, useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { monthYear } from '../../kit/format';
import { radius } from '../../kit/radius';
import { matchingRuns, pickerLimit, runProjectLabel, searchableRuns } from './distributionRules';

const muted: CSSProperties = { color: 'var(--ink-mute)' };
const note: CSSProperties = { padding: '12px 14px', fontSize: 13, ...muted };

export interface RunPickerRowProps {
  run: RunRecord;
  projectLabel: string | undefined;
  checked: boolean;
  toggle: (runId: string) => void;
  removable?: boolean;
}

export function RunPickerRow({
  run,
  projectLabel,
  checked,
  toggle,
  removable = false,
}: RunPickerRowProps) {
  const row: CSSProperties = {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    padding: '7px 12px',
    borderTop: '1px solid var(--rule-soft)',
    fontSize: 12,
    background:
      checked && !removable ? 'color-mix(in srgb, var(--teal) 6%, transparent)' : 'transparent',
  };
  const content = (
    <>
      <span
        title={run.chid}
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 12,
          minWidth: 0,
          overflow: 'hidden',
          textOverflow: 'ellipsis',
          whiteSpace: 'nowrap',
          flexShrink: 1,
        }}
      >
        {run.chid}
      </span>
      {projectLabel !== undefined && (
        <span
          style={{
            marginLeft: 'auto',
            fontFamily: 'var(--font-mono)',
            fontSize: 11,
            minWidth: 0,
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            whiteSpace: 'nowrap',
            flexShrink: 100,
            ...muted,
          }}
        >
          {projectLabel}
        </span>
      )}
      <span
        style={{
          marginLeft: projectLabel === undefined ? 'auto' : 0,
          whiteSpace: 'nowrap',
          flexShrink: 0,
          ...muted,
        }}
      >
        {monthYear(run.closeTime)}
      </span>
    </>
  );
  if (removable) {
    return (
      <div style={row} data-picked={run.runId}>
        <button
          type="button"
          aria-label={`Remove ${run.chid}`}
          title="Remove"
          onClick={() => toggle(run.runId)}
          style={{
            border: 'none',
            background: 'transparent',
            color: 'var(--ink-mute)',
            cursor: 'pointer',
            padding: '0 4px',
            fontSize: 14,
            lineHeight: 1,
          }}
        >
          ×
        </button>
        {content}
      </div>
    );
  }
  return (
    <label style={{ ...row, cursor: 'pointer' }}>
      <input
        type="checkbox"
        checked={checked}
        onChange={() => toggle(run.runId)}
        style={{ accentColor: 'var(--teal)', flexShrink: 0 }}
      />
      {content}
    </label>
  );
}

function Box({
  title,
  className,
  children,
}: {
  title: ReactNode;
  className: string;
  children: ReactNode;
}) {
  return (
    <div
      className={className}
      style={{
        display: 'flex',
        flexDirection: 'column',
        minHeight: 240,
        minWidth: 0,
        border: '1px solid var(--rule)',
        borderRadius: radius.control,
        background: 'var(--paper)',
        overflow: 'hidden',
      }}
    >
      <div
        style={{
          padding: '8px 12px',
          fontFamily: 'var(--font-mono)',
          fontSize: 11,
          letterSpacing: '0.04em',
          textTransform: 'uppercase',
          ...muted,
        }}
      >
        {title}
      </div>
      {children}
    </div>
  );
}

export interface RunPickerProps {
  runs: RunRecord[];
  projects: ProjectRecord[];
  selected: ReadonlySet<string>;
  toggle: (runId: string) => void;
}

function RunPickerView({ runs, projects, selected, toggle }: RunPickerProps) {
  const [query, setQuery] = useState('');
  const label = useMemo(() => {
    const labels = new Map(runs.map((run) => [run.runId, runProjectLabel(run, projects)]));
    return (run: RunRecord) => labels.get(run.runId);
  }, [runs, projects]);
  const searchable = useMemo(() => searchableRuns(runs), [runs]);
  const matches = useMemo(() => matchingRuns(searchable, query, label), [searchable, query, label]);
  const picked = runs.filter((run) => selected.has(run.runId));
  const trimmed = query.trim();

  let found: ReactNode;
  if (trimmed === '') found = <p style={note}>Type to search {searchable.length} simulations.</p>;
  else if (matches.length === 0) found = <p style={note}>No simulations match “{trimmed}”.</p>;
  else {
    found = (
      <>
        {matches.slice(0, pickerLimit).map((run) => (
          <RunPickerRow
            key={run.runId}
            run={run}
            projectLabel={label(run)}
            checked={selected.has(run.runId)}
            toggle={toggle}
          />
        ))}
        {matches.length > pickerLimit && (
          <p style={note}>
            Showing {pickerLimit} of {matches.length} matches. Refine the search to see more.
          </p>
        )}
      </>
    );
  }

  return (
    <div
      className="run-picker"
      style={{
        display: 'grid',
        gridTemplateColumns: 'repeat(auto-fit, minmax(260px, 1fr))',
        gridAutoRows: 'minmax(240px, auto)',
        gap: 16,
      }}
    >
      <Box title="Find simulations" className="run-picker-search">
        <input
          type="search"
          aria-label="Search simulations"
          placeholder="Search by CHID or project"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          style={{
            margin: '0 12px 8px',
            padding: '7px 10px',
            fontSize: 13,
            color: 'var(--ink)',
            background: 'var(--paper)',
            border: '1px solid var(--rule)',
            borderRadius: radius.control,
          }}
        />
        <div style={{ flex: 1, minHeight: 0, maxHeight: 320, overflowY: 'auto' }}>{found}</div>
      </Box>
      <Box title={`Selected (${picked.length})`} className="run-picker-selected">
        <div style={{ flex: 1, minHeight: 0, maxHeight: 360, overflowY: 'auto' }}>
          {picked.length === 0 ? (
            <p style={note}>No runs selected yet.</p>
          ) : (
            picked.map((run) => (
              <RunPickerRow
                key={run.runId}
                run={run}
                projectLabel={label(run)}
                checked
                toggle={toggle}
                removable
              />
            ))
          )}
        </div>
      </Box>
    </div>
  );
}

export const RunPicker = memo(RunPickerView);
