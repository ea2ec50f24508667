// The console's main working view: the simulations of a project or a
// workspace, and the chosen run with its timeline, files, charts and actions.
import { useEffect, useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import { useNavigate, useParams } from 'react-router';
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { canDownloadResults, runStatus, type RunStatus } from '../../../core/runStatus';
import { useAuth } from '../../data/AuthProvider';
import { RunDownloadBox } from '../../downloads/RunDownloadBox';
import {
  eventsReached,
  timelineOfReached,
  type LifecycleStage,
  type SimulatedSeconds,
  type StageId,
  type TimelineEntry,
} from '../../lifecycle/buildTimeline';
import { recordReached } from '../../lifecycle/recordTimeline';
import { StageRow } from '../../lifecycle/StageRow';
import { StageStrip } from '../../lifecycle/StageStrip';
import { Button } from '../../kit/Button';
import { ConfirmDialog } from '../../kit/ConfirmDialog';
import { dateTime, elapsedText, etaText, projectLabel } from '../../kit/format';
import { Panel } from '../../kit/Panel';
import { ProjectPicker } from '../../kit/ProjectPicker';
import { RunStatusBadge } from '../../kit/RunStatusBadge';
import { useRedirect } from '../../kit/useRedirect';
import { ChartsView } from './ChartsView';
import { DescriptionDialog } from './DescriptionDialog';
import { FilesView } from './FilesView';
import { LoadingLine, Skeleton, placeholderKeyframes } from './Placeholders';
import { ResizeBar, useStoredWidth } from './ResizeBar';
import {
  cacheEffects,
  deprecateRun,
  endRun,
  moveRun,
  setDescription,
  takeSnapshot,
  type EndKind,
} from './runActions';
import { useRunActionStates, type RunActionState } from './runActionStates';
import { SimulationList } from './SimulationList';
import {
  basePath,
  runsInScope,
  simulationItems,
  type SimulationItem,
  type SimulationScope,
} from './simulationData';
import { useRecordFollowsEvents } from './useRecordFollowsEvents';
import { useRunActivity } from './useRunDetails';

export interface SimulationWorkspaceProps {
  lifecycleStages: LifecycleStage[];
  scope: SimulationScope;
  projects: ProjectRecord[];
  // The account's cached runs, read again on every change of the cache.
  runs: RunRecord[];
  onRemoveFromWorkspace?: (chid: string) => void;
}

type View = 'timeline' | 'files' | 'charts';

const stripStages: StageId[] = ['inputs', 'queued', 'running', 'analysed', 'archived'];
export const noticeMs = 5000;
export const toastMs = 5000;

function runProgress(run: RunRecord | undefined): SimulatedSeconds | undefined {
  const running = run?.running;
  if (!running?.present || running.sim === undefined || running.wall === undefined)
    return undefined;
  return { current: running.sim.last_time, total: running.sim.end_time };
}

// A message that clears itself `ms` after it was last set.
function useFadingMessage<T = string>(ms: number): [T | undefined, (value: T | undefined) => void] {
  const [message, setMessage] = useState<{ value: T; at: number } | undefined>(undefined);
  useEffect(() => {
    if (message === undefined) return;
    const timer = setTimeout(() => setMessage(undefined), ms);
    return () => clearTimeout(timer);
  }, [message, ms]);
  return [
    message?.value,
    (value) => setMessage(value === undefined ? undefined : { value, at: Date.now() }),
  ];
}

export function SimulationWorkspace({
  lifecycleStages,
  scope,
  projects,
  runs,
  onRemoveFromWorkspace,
}: SimulationWorkspaceProps) {
  const { api } = useAuth();
  const effects = useMemo(() => cacheEffects(api), [api]);
  const navigate = useNavigate();
  const { simId } = useParams();
  const base = basePath(scope);

  const scoped = useMemo(() => runsInScope(runs, scope, projects), [runs, scope, projects]);
  const run = scoped.find((r) => r.runId === simId);
  const runId = run?.runId;
  const activity = useRunActivity(api, runId, run?.live ?? false, runs);
  useRecordFollowsEvents(api, run, activity.events);
  // The run shown is told by its record and its events together, in its row
  // as in its badge and timeline.
  const shownEvents = activity.events;
  const items = useMemo(
    () => simulationItems(scoped, (id) => (id === runId ? shownEvents : undefined)),
    [scoped, runId, shownEvents],
  );
  const status = run === undefined ? undefined : runStatus(run, shownEvents);
  // Not before the page knows whether the run's events tell that its results
  // are still being stored.
  const downloadable =
    run !== undefined && activity.eventsKnown && canDownloadResults(run, shownEvents);

  // The route always names the run shown.
  const firstId = items[0]?.id;
  const redirect = useRedirect();
  useEffect(() => {
    if (run === undefined && firstId !== undefined) redirect(`${base}/${firstId}`);
  }, [run, firstId, base, redirect]);

  const [detailChosen, setDetailChosen] = useState(() => simId !== undefined && simId !== 'live');
  const [panelWidth, setPanelWidth] = useStoredWidth('sim-panel-width', 300, 160, 520);
  const [view, setView] = useState<View>('timeline');
  const [error, setError] = useFadingMessage(toastMs);
  // A notice belongs to the run it was given for.
  const [notice, setNotice] = useFadingMessage<{ runId: string; text: string }>(noticeMs);
  const actions = useRunActionStates();
  const { update } = actions;
  const [confirming, setConfirming] = useState<EndKind | undefined>(undefined);
  const [chosenFile, setChosenFile] = useState<string | undefined>(undefined);
  const [describing, setDescribing] = useState<SimulationItem | undefined>(undefined);
  const [deprecating, setDeprecating] = useState<ReadonlySet<string>>(new Set());

  // While the run's events cannot be read, its stages are what its record tells.
  const timeline = useMemo(
    () =>
      timelineOfReached(
        activity.events === undefined && run !== undefined
          ? recordReached(run)
          : eventsReached(activity.events ?? []),
        lifecycleStages,
        runProgress(run),
        activity.logLines,
        status,
      ),
    [activity.events, activity.logLines, lifecycleStages, run, status],
  );
  const known = activity.eventsKnown;

  const choose = (item: SimulationItem) => {
    setDetailChosen(true);
    void navigate(`${base}/${item.id}`);
  };

  const snapshot = async () => {
    if (runId === undefined) return;
    update(runId, { snapshot: true });
    const failure = await takeSnapshot(api, runId);
    update(runId, { snapshot: false });
    if (failure !== undefined) setError(failure);
    else setNotice({ runId, text: 'Snapshot requested.' });
  };

  const end = async (kind: EndKind) => {
    setConfirming(undefined);
    if (run === undefined) return;
    update(run.runId, { ending: kind });
    const failure = await endRun(api, effects, kind, run.runId, run.chid);
    update(run.runId, { ending: undefined });
    if (failure !== undefined) setError(failure);
  };

  const deprecate = async (item: SimulationItem) => {
    setDeprecating((set) => new Set(set).add(item.id));
    const failure = await deprecateRun(api, effects, item.id, item.name);
    setDeprecating((set) => {
      const next = new Set(set);
      next.delete(item.id);
      return next;
    });
    if (failure !== undefined) setError(failure);
  };

  const move = async () => {
    const target = projects.find((p) => p.number === actions.stateOf(runId).moveTo);
    if (run === undefined || target === undefined) return;
    update(run.runId, { moving: true });
    const failure = await moveRun(api, effects, run.runId, run.chid, target.number);
    if (failure !== undefined) {
      update(run.runId, { moving: false });
      setError(failure);
      return;
    }
    update(run.runId, { moving: false, moveTo: undefined });
    if (scope.kind === 'project')
      setFollowing({ runId: run.runId, projectId: target.id, number: target.number });
  };

  // The page follows a moved run once the runs read from the cache have it
  // in its new project, so that the new project's list holds it.
  const [following, setFollowing] = useState<
    { runId: string; projectId: string; number: string } | undefined
  >(undefined);
  useEffect(() => {
    if (following === undefined) return;
    const moved = runs.find((r) => r.runId === following.runId);
    if (moved?.project !== following.number) return;
    setFollowing(undefined);
    void navigate(`/workspace/${following.projectId}/${following.runId}`);
  }, [following, runs, navigate]);

  const list = (
    <SimulationList
      items={items}
      selectedId={runId}
      deprecating={deprecating}
      onChoose={choose}
      onDescribe={setDescribing}
      onDeprecate={(item) => void deprecate(item)}
      onRemoveFromWorkspace={onRemoveFromWorkspace}
    />
  );

  const detail = (
    <RunDetail
      run={run}
      status={status}
      downloadable={downloadable}
      timeline={timeline}
      known={known}
      view={view}
      onView={setView}
      notice={notice !== undefined && notice.runId === runId ? notice.text : undefined}
      action={actions.stateOf(runId)}
      onBack={() => setDetailChosen(false)}
      onSnapshot={() => void snapshot()}
      onStop={() => setConfirming('stop')}
      onKill={() => setConfirming('kill')}
      projects={projects}
      onMoveTo={(number) => runId !== undefined && update(runId, { moveTo: number })}
      onMove={() => void move()}
      chosenFile={chosenFile}
      onChooseFile={setChosenFile}
    />
  );

  return (
    <div
      className="sim-page"
      data-view={detailChosen ? 'detail' : 'list'}
      style={{ display: 'flex', height: '100%', minHeight: 0 }}
    >
      <style>{placeholderKeyframes}</style>
      <aside
        className="sim-list"
        style={{ '--sim-panel-width': `${panelWidth}px` } as CSSProperties}
      >
        {list}
      </aside>
      <ResizeBar className="sim-resizer" width={panelWidth} onWidth={setPanelWidth} />
      <main
        className="sim-detail"
        style={{ flex: 1, minWidth: 0, overflow: 'auto', padding: '16px 20px' }}
      >
        {detail}
      </main>
      {confirming !== undefined && run !== undefined && (
        <ConfirmDialog
          title={confirming === 'stop' ? 'Stop simulation?' : 'Kill simulation?'}
          confirmLabel={confirming === 'stop' ? 'Stop simulation' : 'Kill simulation'}
          confirmColor={confirming === 'stop' ? 'var(--amber-fill)' : 'var(--red-fill)'}
          onConfirm={() => void end(confirming)}
          onCancel={() => setConfirming(undefined)}
        >
          {confirming === 'stop'
            ? `${run.chid} will finish cleanly.`
            : `${run.chid} will be terminated immediately, and any unsaved progress will be lost.`}
        </ConfirmDialog>
      )}
      {describing !== undefined && (
        <DescriptionDialog
          chid={describing.name}
          description={describing.title ?? ''}
          onSave={(text) => setDescription(api, effects, describing.name, text)}
          onClose={() => setDescribing(undefined)}
          onError={setError}
        />
      )}
      {error !== undefined && <Toast text={error} onClose={() => setError(undefined)} />}
    </div>
  );
}

function Toast({ text, onClose }: { text: string; onClose: () => void }) {
  return (
    <div
      role="alert"
      style={{
        position: 'fixed',
        right: 20,
        bottom: 20,
        zIndex: 1100,
        display: 'flex',
        gap: 12,
        alignItems: 'center',
        padding: '10px 14px',
        background: 'var(--failed-bg)',
        color: 'var(--failed-text)',
        border: '1px solid var(--failed-border)',
        borderRadius: 6,
      }}
    >
      <span>{text}</span>
      <button
        type="button"
        aria-label="Close"
        onClick={onClose}
        style={{ border: 'none', background: 'transparent', color: 'inherit', cursor: 'pointer' }}
      >
        ×
      </button>
    </div>
  );
}

interface RunDetailProps {
  run: RunRecord | undefined;
  status: RunStatus | undefined;
  // Its results can be downloaded now.
  downloadable: boolean;
  timeline: TimelineEntry[];
  known: boolean;
  view: View;
  onView: (view: View) => void;
  notice: string | undefined;
  // What is under way for the run shown.
  action: RunActionState;
  onBack: () => void;
  onSnapshot: () => void;
  onStop: () => void;
  onKill: () => void;
  projects: ProjectRecord[];
  onMoveTo: (number: string) => void;
  onMove: () => void;
  chosenFile: string | undefined;
  onChooseFile: (name: string) => void;
}

// A run that closed without results: how it ended and when.
const endedLines: Partial<Record<RunStatus, (when: string) => string>> = {
  killed: (when) => `Killed on ${when}; no results were stored`,
  noResults: (when) => `Ended on ${when} without results`,
};

function stageLine(timeline: TimelineEntry[], run: RunRecord | undefined, status?: RunStatus) {
  const ended = status === undefined ? undefined : endedLines[status];
  if (ended !== undefined && run?.closeTime !== undefined) return ended(dateTime(run.closeTime));
  const active = timeline.find((stage) => stage.state === 'active');
  let text = `Stage ${active?.label ?? '—'}`;
  if (active?.timeStart !== undefined) {
    text += `, started${elapsedText(active.timeStart)} ago`;
    const eta = etaText(active.timeStart, active.progress);
    if (eta !== undefined) text += `, ETA ${eta}`;
  }
  return text;
}

const tabs: { id: View; label: string }[] = [
  { id: 'timeline', label: 'Timeline' },
  { id: 'files', label: 'Files' },
  { id: 'charts', label: 'Charts' },
];

function RunDetail(props: RunDetailProps) {
  const { run, status, timeline, known, view, onView, notice, action } = props;
  const { api } = useAuth();
  const ending = action.ending !== undefined;
  const strip = timeline.filter((stage) => stripStages.includes(stage.id));
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12, minHeight: '100%' }}>
      <div>
        <button
          type="button"
          className="sim-back"
          onClick={props.onBack}
          style={{
            border: 'none',
            background: 'transparent',
            padding: 0,
            color: 'var(--teal)',
            cursor: 'pointer',
            fontSize: 12,
          }}
        >
          <span aria-hidden="true">‹ </span>
          Simulations
        </button>
        <div style={{ display: 'flex', alignItems: 'center', gap: 10, marginTop: 4 }}>
          <h1 className="sim-title">{run?.chid ?? 'run'}</h1>
          {status !== undefined && <RunStatusBadge status={status} />}
        </div>
        {run?.title ? (
          <div style={{ color: 'var(--ink-soft)', marginTop: 2 }}>{run.title}</div>
        ) : null}
        <div data-stage-line="" style={{ fontSize: 12, color: 'var(--ink-soft)', minHeight: 16 }}>
          {known ? stageLine(timeline, run, status) : ''}
        </div>
        {notice !== undefined && <div style={{ fontSize: 12, color: 'var(--teal)' }}>{notice}</div>}
      </div>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8, alignItems: 'flex-start' }}>
        {run !== undefined && run.live && known && (
          <>
            <Button
              variant="secondary"
              size="sm"
              title="Save the run's current files as a new snapshot"
              disabled={action.snapshot === true}
              onClick={props.onSnapshot}
            >
              {action.snapshot === true ? 'Taking snapshot…' : 'Take snapshot'}
            </Button>
            <Button
              variant="warning"
              size="sm"
              title="Let the run finish cleanly"
              disabled={ending}
              onClick={props.onStop}
            >
              {action.ending === 'stop' ? 'Stopping…' : 'Stop'}
            </Button>
            <Button
              variant="danger"
              size="sm"
              title="End the run immediately"
              disabled={ending}
              onClick={props.onKill}
            >
              {action.ending === 'kill' ? 'Killing…' : 'Kill'}
            </Button>
          </>
        )}
        <div style={{ flex: 1 }} />
        <RunDownloadBox chid={run?.chid} runId={run?.runId} downloadable={props.downloadable} />
      </div>
      <StageStrip stages={strip} placeholder={!known} />
      <div
        role="group"
        aria-label="Views"
        style={{ display: 'flex', gap: 4, borderBottom: '1px solid var(--rule)' }}
      >
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            aria-pressed={view === tab.id}
            onClick={() => onView(tab.id)}
            style={{
              border: 'none',
              borderBottom: `2px solid ${view === tab.id ? 'var(--teal)' : 'transparent'}`,
              background: 'transparent',
              padding: '6px 12px',
              cursor: 'pointer',
              color: view === tab.id ? 'var(--ink)' : 'var(--ink-soft)',
              fontWeight: view === tab.id ? 600 : 400,
            }}
          >
            {tab.label}
          </button>
        ))}
      </div>
      {(view === 'timeline' || known) && (
        <div hidden={view !== 'timeline'}>
          <TimelineView {...props} />
        </div>
      )}
      {view === 'files' && run !== undefined && (
        <FilesView
          key={run.runId}
          api={api}
          runId={run.runId}
          chid={run.chid}
          status={status}
          chosen={props.chosenFile}
          onChoose={props.onChooseFile}
        />
      )}
      {view === 'charts' &&
        run !== undefined &&
        (known ? (
          <ChartsView key={run.runId} api={api} runId={run.runId} />
        ) : (
          <LoadingLine text="Loading simulation…" />
        ))}
    </div>
  );
}

function DetailRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div style={{ display: 'flex', gap: 8, padding: '5px 0', fontSize: 12 }}>
      <span style={{ width: 90, flex: 'none', color: 'var(--ink-mute)' }}>{label}</span>
      <span style={{ minWidth: 0, overflowWrap: 'anywhere' }}>{children}</span>
    </div>
  );
}

const detailLabels = [
  'Run Id.',
  'FDS version',
  'Project',
  'Owner',
  'Submitted',
  'Memory',
  'Compute',
];

function projectOf(run: RunRecord, projects: ProjectRecord[]): string {
  const project = projects.find((p) => p.number === run.project);
  return projectLabel(project?.title, run.project);
}

function TimelineView({
  run,
  timeline,
  known,
  projects,
  onMoveTo,
  onMove,
  action,
}: RunDetailProps) {
  const inert: CSSProperties = known ? {} : { opacity: 0.5, pointerEvents: 'none' };
  const params = run?.runParams;
  const others = projects.filter((p) => p.number !== run?.project);
  const moving = action.moving === true;
  const moveTo = action.moveTo;
  return (
    <div className="sim-timeline-grid">
      <div style={inert} inert={!known}>
        <h2 style={{ fontSize: 14, margin: '4px 0 12px' }}>Timeline</h2>
        {timeline.map((stage, i) => (
          <StageRow key={stage.id} stage={stage} index={i} isLast={i === timeline.length - 1} />
        ))}
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
        <Panel title="Run details" padded>
          {run === undefined ? null : known ? (
            <>
              <DetailRow label="Run Id.">
                <span style={{ fontFamily: 'var(--font-mono)' }}>{run.runId}</span>
              </DetailRow>
              <DetailRow label="FDS version">{params?.fds_version || '—'}</DetailRow>
              <DetailRow label="Project">{projectOf(run, projects)}</DetailRow>
              <DetailRow label="Owner">{run.username || '—'}</DetailRow>
              <DetailRow label="Submitted">{dateTime(run.openTime)}</DetailRow>
              <DetailRow label="Memory">{params?.mem_gb ? `${params.mem_gb} GiB` : '—'}</DetailRow>
              <DetailRow label="Compute">
                {params?.core_count ? `${params.core_count} cores` : '—'}
              </DetailRow>
            </>
          ) : (
            detailLabels.map((label) => (
              <DetailRow key={label} label={label}>
                <Skeleton width={90} />
              </DetailRow>
            ))
          )}
        </Panel>
        <Panel title="Project" padded>
          <div style={{ fontSize: 12, marginBottom: 8 }}>
            This simulation is in {run === undefined ? '—' : projectOf(run, projects)}.
          </div>
          <ProjectPicker
            projects={others}
            value={moveTo ?? null}
            onChange={onMoveTo}
            placeholder="Move simulation to…"
            emptyPlaceholder="No other projects"
            disabled={run === undefined || !known || moving}
          />
          <div style={{ marginTop: 8 }}>
            <Button
              size="sm"
              disabled={run === undefined || !known || moving || moveTo === undefined}
              onClick={onMove}
            >
              {moving ? 'Moving…' : 'Move simulation'}
            </Button>
          </div>
        </Panel>
      </div>
    </div>
  );
}
