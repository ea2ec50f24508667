// A run's life in sixteen stages, and where the run stands in them as read
// from its event list.
import type { RunStatus } from '../../core/runStatus';

export type StageZone = 'ember' | 'sky' | 'forest' | 'neutral';

export type StageId =
  | 'created'
  | 'inputs'
  | 'validated'
  | 'uploaded'
  | 'queued'
  | 'running'
  | 'complete'
  | 'analysed'
  | 'stored'
  | 'archiving'
  | 'archived'
  | 'holdArchived'
  | 'deleteResults'
  | 'holdInputs'
  | 'deleteInputs'
  | 'holdRecords';

export interface LifecycleStage {
  id: StageId;
  zone: StageZone;
  label: string;
  blurb: string;
}

export const lifecycleStages: LifecycleStage[] = [
  { id: 'created', zone: 'neutral', label: 'Create', blurb: 'Simulation initialised' },
  { id: 'inputs', zone: 'ember', label: 'Upload inputs', blurb: 'Local data staged' },
  { id: 'validated', zone: 'ember', label: 'Validate', blurb: 'Checks passed' },
  { id: 'uploaded', zone: 'sky', label: 'Transform', blurb: 'Frozen as run snapshot' },
  { id: 'queued', zone: 'sky', label: 'Queue', blurb: 'Awaiting compute slot' },
  { id: 'running', zone: 'forest', label: 'Run', blurb: 'Compute in progress' },
  { id: 'complete', zone: 'forest', label: 'Cleanup', blurb: 'Model run has completed' },
  { id: 'analysed', zone: 'sky', label: 'Store', blurb: 'Uploading results to storage' },
  { id: 'stored', zone: 'sky', label: 'Hold', blurb: 'Results uploaded' },
  { id: 'archiving', zone: 'neutral', label: 'Archiving', blurb: 'Moving to cold storage' },
  { id: 'archived', zone: 'neutral', label: 'Archived', blurb: 'Moved to cold storage' },
  { id: 'holdArchived', zone: 'neutral', label: 'Hold archived', blurb: 'Archived copy retained' },
  { id: 'deleteResults', zone: 'neutral', label: 'Delete results', blurb: 'Result files removed' },
  { id: 'holdInputs', zone: 'neutral', label: 'Hold inputs', blurb: 'Input files retained' },
  { id: 'deleteInputs', zone: 'neutral', label: 'Delete inputs', blurb: 'Input files removed' },
  { id: 'holdRecords', zone: 'neutral', label: 'Hold records', blurb: 'Metadata retained' },
];

// The event whose time starts each stage; stages without one never start.
export const stageEvents: Partial<Record<StageId, string>> = {
  created: 'created',
  inputs: 'input_uploaded',
  validated: 'pre_processed',
  uploaded: 'pre_processed',
  queued: 'queued',
  running: 'started',
  complete: 'stopped',
  analysed: 'storage_started',
  stored: 'storage_ended',
  archiving: 'archive',
  archived: 'archive',
};

export interface ZoneLook {
  colour: string;
  light: string;
  dark: string;
}

export const stageZones: Record<StageZone, ZoneLook> = {
  ember: {
    colour: '#dd9944',
    light: 'var(--status-queued-bg)',
    dark: 'var(--status-queued-text)',
  },
  sky: {
    colour: '#3399dd',
    light: 'var(--status-processing-bg)',
    dark: 'var(--status-processing-text)',
  },
  forest: {
    colour: '#339933',
    light: 'var(--status-running-bg)',
    dark: 'var(--status-running-text)',
  },
  neutral: { colour: '#969696', light: 'var(--disabled-bg)', dark: 'var(--status-draft-text)' },
};

export interface RunEvent {
  event: string;
  time: string;
}

// "failed": the stage where a run that closed without results ended.
export type StageState = 'done' | 'active' | 'skipped' | 'pending' | 'failed';

export interface SimulatedSeconds {
  current: number;
  total: number;
}

export interface TimelineEntry extends LifecycleStage {
  timeStart?: Date;
  timeEnd?: Date;
  state: StageState;
  progress?: number;
  progressSeconds?: SimulatedSeconds;
  sub: { ev: string }[];
}

// How the Cleanup stage tells a run that closed without results.
export const endedWithoutResultsBlurbs: Partial<Record<RunStatus, string>> = {
  killed: 'Killed: no results were stored',
  noResults: 'Ended without results',
};

// Results are stored only after the run has stopped; storage events seen
// before that do not start a stage.
const afterStop = new Set(['storage_started', 'storage_ended']);

// Each event the run has reached, with its first time when that is known.
export type ReachedEvents = ReadonlyMap<string, Date | undefined>;

export function eventsReached(events: readonly RunEvent[]): ReachedEvents {
  const times = new Map<string, Date>();
  for (const { event, time } of events) {
    if (!times.has(event)) times.set(event, new Date(time));
  }
  return times;
}

export function buildTimeline(
  events: readonly RunEvent[],
  stages: readonly LifecycleStage[] = lifecycleStages,
  progress?: SimulatedSeconds,
  logLines?: readonly string[],
  // The run's status: a run that closed without results does not read as
  // having completed.
  status?: RunStatus,
): TimelineEntry[] {
  return timelineOfReached(eventsReached(events), stages, progress, logLines, status);
}

// The stages as far as the events reached tell: a stage reached at an
// unknown time is started all the same, without a time.
export function timelineOfReached(
  reached: ReachedEvents,
  stages: readonly LifecycleStage[],
  progress?: SimulatedSeconds,
  logLines?: readonly string[],
  status?: RunStatus,
): TimelineEntry[] {
  const endedBlurb = status === undefined ? undefined : endedWithoutResultsBlurbs[status];
  // A run that closed without results has ended: no stage of it is under
  // way, and the stages it did not reach are not to come.
  const ended = endedBlurb !== undefined;
  const stopped = reached.has('stopped');
  const starts = stages.map((stage) => {
    const name = stageEvents[stage.id];
    if (name === undefined || !reached.has(name)) return undefined;
    if (afterStop.has(name) && !stopped) return undefined;
    return { time: reached.get(name) };
  });
  return stages.map((stage, i) => {
    const start = starts[i];
    const next = starts.slice(i + 1).find((later) => later !== undefined);
    const timeStart = start?.time;
    const timeEnd = next?.time;
    const last = i === stages.length - 1;
    let state: StageState;
    const endsHere = stage.id === 'complete' && endedBlurb !== undefined;
    if (endsHere) state = 'failed';
    else if (start === undefined) state = ended || next !== undefined ? 'skipped' : 'pending';
    else state = ended || last || next !== undefined ? 'done' : 'active';
    const entry: TimelineEntry = { ...stage, state, sub: [] };
    if (endsHere) entry.blurb = endedBlurb;
    if (timeStart !== undefined) entry.timeStart = timeStart;
    if (timeEnd !== undefined) entry.timeEnd = timeEnd;
    if (stage.id === 'running') {
      if (state === 'active' && progress !== undefined) {
        entry.progressSeconds = progress;
        // A run without a known end has no fraction to show.
        if (progress.total > 0) entry.progress = progress.current / progress.total;
      }
      entry.sub = (logLines ?? []).map((line) => ({ ev: line }));
    }
    return entry;
  });
}
