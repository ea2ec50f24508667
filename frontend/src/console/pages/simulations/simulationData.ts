// What the simulation workspace derives from runs and from the texts the
// service answers: the list items, file kinds, log lines, CSV rows and the
// progress series.
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { runStatus, type RunEventName, type RunStatus } from '../../../core/runStatus';
import { byteUnits } from '../../kit/formatBytes';

export type SimulationScope =
  | { kind: 'project'; projectId: string }
  | { kind: 'workspace'; workspaceId: string; chids: ReadonlySet<string> };

export interface SimulationItem {
  id: string;
  name: string;
  title?: string;
  status: RunStatus;
  deprecated: boolean;
}

export function basePath(scope: SimulationScope): string {
  return scope.kind === 'project'
    ? `/workspace/${scope.projectId}`
    : `/workspaces/${scope.workspaceId}`;
}

export function runsInScope(
  runs: readonly RunRecord[],
  scope: SimulationScope,
  projects: readonly ProjectRecord[],
): RunRecord[] {
  if (scope.kind === 'workspace') return runs.filter((run) => scope.chids.has(run.chid));
  const project = projects.find((p) => p.id === scope.projectId);
  if (project === undefined) return [];
  return runs.filter((run) => run.project === project.number);
}

const collator = new Intl.Collator(undefined, { numeric: true });

export function compareChids(a: string, b: string): number {
  return collator.compare(a, b);
}

function recency(run: RunRecord): number {
  const time = (run.closeTime ?? run.openTime).getTime();
  return Number.isNaN(time) ? -Infinity : time;
}

// By CHID (run2 before run10), the newest run of a CHID first.
export function orderRuns(runs: readonly RunRecord[]): RunRecord[] {
  return [...runs].sort((a, b) => compareChids(a.chid, b.chid) || recency(b) - recency(a));
}

// `eventsOf`: a run's events where the page knows them (the run shown), so
// that its row says what its badge and timeline say.
export function simulationItems(
  runs: readonly RunRecord[],
  eventsOf: (runId: string) => readonly RunEventName[] | undefined = () => undefined,
): SimulationItem[] {
  return orderRuns(runs).map((run) => {
    const item: SimulationItem = {
      id: run.runId,
      name: run.chid,
      status: runStatus(run, eventsOf(run.runId)),
      deprecated: Boolean(run.deprecated),
    };
    if (run.title) item.title = run.title;
    return item;
  });
}

// The first item of each CHID, keeping the order.
export function firstOfEachChid(items: readonly SimulationItem[]): SimulationItem[] {
  const seen = new Set<string>();
  return items.filter((item) => {
    if (seen.has(item.name)) return false;
    seen.add(item.name);
    return true;
  });
}

export function simulationCountText(items: readonly SimulationItem[]): string {
  const n = new Set(items.filter((item) => !item.deprecated).map((item) => item.name)).size;
  return `${n} ${n === 1 ? 'simulation' : 'simulations'}`;
}

export function distributionPath(items: readonly SimulationItem[]): string {
  const ids = items.filter((item) => item.status === 'complete').map((item) => item.id);
  return `/distributions/new?runs=${ids.join(',')}`;
}

export type FileKind = 'csv' | 'text' | 'bin';

const textExtensions = new Set(['fds', 'out', 'log', 'err', 'txt', 'stdout', 'stderr']);

export function fileKind(name: string): FileKind {
  const dot = name.lastIndexOf('.');
  if (dot < 0) return 'bin';
  const extension = name.slice(dot + 1).toLowerCase();
  if (extension === 'csv') return 'csv';
  return textExtensions.has(extension) ? 'text' : 'bin';
}

// The file first shown: the first .err file, else the first file.
export function firstFile(names: readonly string[]): string | undefined {
  return names.find((name) => name.toLowerCase().endsWith('.err')) ?? names[0];
}

// The file shown: the name chosen when this run has it, the first file when
// it lacks it, and before any choice the first error file.
export function shownFile(
  names: readonly string[],
  chosen: string | undefined,
): string | undefined {
  if (chosen === undefined) return firstFile(names);
  return names.includes(chosen) ? chosen : names[0];
}

// The last ten non-empty lines of a log text, trailing blanks stripped.
export function lastLogLines(text: string, count = 10): string[] {
  return text
    .split('\n')
    .map((line) => line.replace(/\s+$/, ''))
    .filter((line) => line !== '')
    .slice(-count);
}

export interface SeriesPoint {
  x: Date;
  y: number;
}

export interface UsageSeries {
  values: SeriesPoint[];
  xName?: string;
  yName?: string;
  yUnit?: string;
}

interface RunDataWire {
  start_time?: number | null;
  end_time?: number | null;
  time_steps?: { values?: { x?: unknown; y?: unknown }[] } | null;
}

// Progress in percent over wall-clock time. The steps' y is the wall time and
// x the simulated time; a null start or end time counts as missing.
export function progressSeries(data: unknown): UsageSeries | undefined {
  if (data === null || typeof data !== 'object') return undefined;
  const { start_time, end_time, time_steps } = data as RunDataWire;
  const values = time_steps?.values;
  if (!Array.isArray(values) || values.length === 0) return undefined;
  const span =
    typeof start_time === 'number' && typeof end_time === 'number' && end_time !== start_time
      ? { start: start_time, length: end_time - start_time }
      : undefined;
  const points: SeriesPoint[] = [];
  for (const point of values) {
    const x = new Date(point.y as string);
    if (Number.isNaN(x.getTime())) continue;
    const simulated = Number(point.x);
    const y = span === undefined ? 0 : ((simulated - span.start) / span.length) * 100;
    points.push({ x, y: Number.isFinite(y) ? y : 0 });
  }
  if (points.length === 0) return undefined;
  return { values: points, xName: 'Time', yName: 'Progress', yUnit: '%' };
}

interface LogSeriesWire {
  values?: { x?: unknown; y?: unknown }[];
  y_units?: unknown;
  [other: string]: unknown;
}

// A usage log as the chart draws it; none when it has no values.
export function usageSeries(log: unknown): UsageSeries | undefined {
  if (log === null || typeof log !== 'object') return undefined;
  const wire = log as LogSeriesWire;
  if (!Array.isArray(wire.values)) return undefined;
  const values: SeriesPoint[] = [];
  for (const point of wire.values) {
    const x = point.x instanceof Date ? point.x : new Date(point.x as string);
    const y = Number(point.y);
    if (!Number.isNaN(x.getTime()) && Number.isFinite(y)) values.push({ x, y });
  }
  if (values.length === 0) return undefined;
  const series: UsageSeries = { values };
  if (typeof wire.y_units === 'string' && wire.y_units !== '') series.yUnit = wire.y_units;
  return series.yUnit === 'B' ? inLargestByteUnit(series) : series;
}

// Memory and disk logs come in bytes: drawn as they come, a chart's labels
// run to ten digits. The series is scaled into the largest binary unit that
// its largest value reaches, so its labels read "6.5 GiB".
function inLargestByteUnit(series: UsageSeries): UsageSeries {
  const largest = Math.max(...series.values.map((p) => Math.abs(p.y)));
  let index = 0;
  while (largest >= 1024 ** (index + 1) && index < byteUnits.length - 1) index += 1;
  if (index === 0) return series;
  const divisor = 1024 ** index;
  return {
    values: series.values.map((p) => ({ x: p.x, y: p.y / divisor })),
    yUnit: byteUnits[index],
  };
}

// A key-value cache that keeps the `limit` keys written last.
export class BoundedCache<V> {
  readonly #entries = new Map<string, V>();
  constructor(readonly limit = 200) {}

  get(key: string): V | undefined {
    return this.#entries.get(key);
  }

  set(key: string, value: V): void {
    this.#entries.delete(key);
    this.#entries.set(key, value);
    while (this.#entries.size > this.limit) {
      const oldest = this.#entries.keys().next().value as string;
      this.#entries.delete(oldest);
    }
  }

  get size(): number {
    return this.#entries.size;
  }
}
