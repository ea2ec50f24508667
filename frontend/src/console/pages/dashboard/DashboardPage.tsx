// "Dashboard": the cores, memory, spend rate and outstanding bill of the
// organisation, the simulations running now, the projects' budgets and the
// simulations completed in the last week.
import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import type { CurrencyTotal } from '../../../core/apiClient';
import type { ProjectRecord } from '../../../core/projectRecord';
import { resourcesInUse } from '../../../core/resourcesInUse';
import type { RunRecord } from '../../../core/runRecord';
import { runStatus } from '../../../core/runStatus';
import { useAuth } from '../../data/AuthProvider';
import { billingRateOrLastKnown, outstandingOrLastKnown } from '../../data/lastKnown';
import { useCachedRuns } from '../../data/useCachedRuns';
import { useProjects } from '../../data/useProjects';
import { Button } from '../../kit/Button';
import { dateTime, formatMoney, gibNumber } from '../../kit/format';
import { PageHeader } from '../../kit/PageHeader';
import { Panel } from '../../kit/Panel';
import { radius } from '../../kit/radius';
import { RunStatusBadge } from '../../kit/RunStatusBadge';
import { Table, type TableColumn, type TableEntry } from '../../kit/Table';
import { BudgetsPanel } from './BudgetsPanel';
import { projectOf, recentlyCompleted, runningProgress, runningRuns } from './dashboardFigures';
import { ProjectNameLabel } from './ProjectNameLabel';
import { PulsePlaceholder } from './PulsePlaceholder';

const none = '—';
const muted: CSSProperties = { color: 'var(--ink-mute)' };

// A figure still loading, failed (null) or known.
type Figure<T> = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; value: T };

interface BillingRate {
  instant?: { per_hour?: [string, number] | null } | null;
}

// Calls `read` once per opening; an answer after the page closed is dropped.
function useFigure<T>(read: () => Promise<T>): Figure<T> {
  const [figure, setFigure] = useState<Figure<T>>({ state: 'loading' });
  useEffect(() => {
    let live = true;
    read().then(
      (value) => live && setFigure({ state: 'ready', value }),
      () => live && setFigure({ state: 'failed' }),
    );
    return () => {
      live = false;
    };
    // Read once per opening of the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return figure;
}

function Tile({
  label,
  children,
  wide = false,
}: {
  label: string;
  children: ReactNode;
  wide?: boolean;
}) {
  return (
    <div
      className={wide ? 'dash-tile dash-tile-wide' : 'dash-tile'}
      style={{
        flex: 1,
        padding: '16px 20px',
        background: 'var(--paper)',
        border: '1px solid var(--rule)',
        borderRadius: radius.container,
      }}
    >
      <div
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 11,
          letterSpacing: '0.04em',
          textTransform: 'uppercase',
          ...muted,
        }}
      >
        {label}
      </div>
      <div
        data-figure={label}
        style={{
          marginTop: 8,
          minHeight: 40,
          fontFamily: 'var(--font-serif)',
          fontSize: 36,
          lineHeight: 1.1,
          color: 'var(--ink)',
        }}
      >
        {children}
      </div>
    </div>
  );
}

function moneyFigure<T>(figure: Figure<T>, text: (value: T) => ReactNode | undefined): ReactNode {
  if (figure.state === 'loading') return <PulsePlaceholder width={120} height={30} />;
  if (figure.state === 'failed') return none;
  return text(figure.value) ?? none;
}

function rateText(rate: BillingRate): ReactNode | undefined {
  const perHour = rate?.instant?.per_hour;
  if (!Array.isArray(perHour)) return undefined;
  return (
    <>
      {formatMoney(perHour[0], perHour[1] / 100)}
      <span style={{ fontSize: 16, ...muted }}>/hr</span>
    </>
  );
}

// A run's entry, opening the run in its project's workspace when the
// project is loaded and doing nothing otherwise; its first cell is the CHID
// over the project's name.
function runEntry(
  run: RunRecord,
  project: ProjectRecord | undefined,
  more: ReactNode[],
): TableEntry {
  return {
    key: run.runId,
    to: project === undefined ? undefined : `/workspace/${project.id}/${run.runId}`,
    data: { 'data-run': run.runId },
    cells: [
      <>
        <span
          style={{
            display: 'block',
            fontFamily: 'var(--font-mono)',
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            whiteSpace: 'nowrap',
          }}
        >
          {run.chid}
        </span>
        <span style={{ display: 'block', fontSize: 12, ...muted }}>
          {project ? (
            <ProjectNameLabel title={project.title} number={project.number} />
          ) : (
            <ProjectNameLabel number={run.project} />
          )}
        </span>
      </>,
      ...more,
    ],
  };
}

function ProgressCell({ percent }: { percent: number | undefined }) {
  if (percent === undefined) return <span style={muted}>{none}</span>;
  return (
    <span style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
      <span
        style={{
          flex: 1,
          height: 6,
          borderRadius: radius.pill,
          background: 'var(--rule-soft)',
          overflow: 'hidden',
        }}
      >
        <span
          style={{
            display: 'block',
            height: '100%',
            width: `${percent}%`,
            background: 'var(--green)',
          }}
        />
      </span>
      <span style={{ fontFamily: 'var(--font-mono)', fontSize: 11 }}>{percent}%</span>
    </span>
  );
}

function RunsPanel({
  title,
  name,
  runs,
  columns,
  empty,
  grow = true,
  entry,
}: {
  grow?: boolean;
  title: string;
  name: string;
  runs: RunRecord[] | undefined;
  columns: TableColumn[];
  empty: string;
  entry: (run: RunRecord) => TableEntry;
}) {
  return (
    <Panel
      title={title}
      meta={runs === undefined ? <PulsePlaceholder width={20} height={12} /> : runs.length}
      style={{ flex: grow ? 1 : 'none' }}
    >
      <div className="dash-panel">
        <Table
          name={name}
          columns={columns}
          entries={runs === undefined ? [] : runs.map(entry)}
          placeholder={
            <p style={{ padding: '16px 20px', fontSize: 13, ...muted }}>
              {runs === undefined ? 'Loading…' : empty}
            </p>
          }
        />
      </div>
    </Panel>
  );
}

const runningColumns: TableColumn[] = [
  { label: 'Simulation', width: 3 },
  { label: 'Progress', width: 2 },
  { label: 'Status', width: 1, align: 'right' },
];
const completedColumns: TableColumn[] = [
  { label: 'Simulation', width: 3 },
  { label: 'Completed', width: 1, align: 'right' },
];

export function DashboardPage() {
  const { user, api } = useAuth();
  const navigate = useNavigate();
  const { projects, loaded } = useProjects();
  const cached = useCachedRuns(user?.org?.account_id);
  const runs = cached.loaded ? cached.runs : undefined;
  const [openedAt] = useState(() => Date.now());
  const rate = useFigure(() => billingRateOrLastKnown<BillingRate>(api));
  const outstanding = useFigure<CurrencyTotal>(() => outstandingOrLastKnown(api));

  const running = runs === undefined ? undefined : runningRuns(runs);
  const inUse = runs === undefined ? undefined : resourcesInUse(runs);
  const completed = runs === undefined ? undefined : recentlyCompleted(runs, openedAt);
  const small = <PulsePlaceholder width={56} height={30} />;

  return (
    <div className="dash" style={{ height: '100%', overflowY: 'auto' }}>
      <PageHeader
        title="Dashboard"
        actions={<Button onClick={() => void navigate('/simulations/new')}>New simulation</Button>}
      />
      <div
        className="page-gutter"
        style={{ padding: '20px 32px 32px', display: 'flex', flexDirection: 'column', gap: 20 }}
      >
        <div className="dash-tiles" style={{ display: 'flex', gap: 16 }}>
          <Tile label="Cores in use">{inUse === undefined ? small : inUse.cores}</Tile>
          <Tile label="Memory in use">
            {inUse === undefined ? small : `${gibNumber(inUse.memory)} GiB`}
          </Tile>
          <Tile label="Company spend rate" wide>
            {moneyFigure(rate, rateText)}
          </Tile>
          <Tile label="Outstanding billing" wide>
            {moneyFigure(outstanding, (total) => formatMoney(total.currency, total.total / 100))}
          </Tile>
        </div>
        <div className="dash-body" style={{ display: 'flex', gap: 20, alignItems: 'stretch' }}>
          <div
            className="dash-column"
            style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 20 }}
          >
            <RunsPanel
              title="Running now"
              name="dash-running"
              grow={false}
              runs={running}
              columns={runningColumns}
              empty="No simulations running."
              entry={(run) =>
                runEntry(run, projectOf(run, projects), [
                  <ProgressCell percent={runningProgress(run)} />,
                  <RunStatusBadge status={runStatus(run)} />,
                ])
              }
            />
            <BudgetsPanel projects={projects} loaded={loaded} />
          </div>
          <div className="dash-column" style={{ flex: 1, minWidth: 0, display: 'flex' }}>
            <RunsPanel
              title="Recently completed"
              name="dash-completed"
              runs={completed}
              columns={completedColumns}
              empty="Nothing completed in the last 7 days."
              entry={(run) =>
                runEntry(run, projectOf(run, projects), [
                  <span
                    style={{ fontFamily: 'var(--font-mono)', fontSize: 12, whiteSpace: 'nowrap' }}
                  >
                    {dateTime(run.closeTime)}
                  </span>,
                ])
              }
            />
          </div>
        </div>
      </div>
    </div>
  );
}
