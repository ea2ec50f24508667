// The four tabs of the selected representation: input file, run log,
// output log and charts.
import { Box, CircularProgress, Divider, Tab, Tabs } from '@mui/material';
import { Suspense, lazy, useEffect, useState } from 'react';
import type { HrrSeries } from '../model/hrr';
import { swapRunDataAxes } from '../model/hrr';
import type { Model } from '../model/model';
import type { Representation } from '../model/representations';
import type { Session } from '../model/session';
import type { RepKind } from './RepPanes';

// The chart library is most of the page's code: it loads when the charts tab
// first draws, so the page itself opens without it.
const HrrChart = lazy(() => import('./Charts').then((m) => ({ default: m.HrrChart })));
const RunTimeChart = lazy(() => import('./Charts').then((m) => ({ default: m.RunTimeChart })));
const LogChart = lazy(() => import('./Charts').then((m) => ({ default: m.LogChart })));

export const noModelText = 'No model selected. Please select a model from the list on the left.';
export const noRepText =
  'No representation selected. Please select from Local, Storage, or Running below.';

export type FileKey = 'inputFile' | 'errFile' | 'outFile';

const missingText: Record<FileKey, string> = {
  inputFile: 'No input file present.',
  errFile: 'No log file present.',
  outFile: 'No output file present.',
};

type TextResult = { data: string | null } | { error: string } | { message: string };

const copyNames: Record<Exclude<RepKind, 'none'>, string> = {
  local: 'local',
  stored: 'stored',
  running: 'running',
};

// Why the model cannot be shown through the representation (it has no such
// copy, as when the run has ended since it was chosen).
export function noCopyText(kind: Exclude<RepKind, 'none'>): string {
  return `This model has no ${copyNames[kind]} copy.`;
}

function messageFor(model: Model | undefined, kind: RepKind | undefined): string | undefined {
  if (!model) return noModelText;
  if (kind === undefined || kind === 'none') return noRepText;
  if (!model.getRep(kind)) return noCopyText(kind);
  return undefined;
}

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function repOf(model: Model, kind: RepKind): Representation | undefined {
  return model.getRep(kind);
}

export function TextTab({
  model,
  representation,
  fileKey,
}: {
  model: Model | undefined;
  representation: RepKind | undefined;
  fileKey: FileKey;
}) {
  const [result, setResult] = useState<TextResult | undefined>(undefined);
  useEffect(() => {
    const message = messageFor(model, representation);
    if (message !== undefined) {
      setResult({ message });
      return;
    }
    let live = true;
    setResult(undefined);
    const file = repOf(model!, representation!)?.[fileKey];
    void (async () => {
      try {
        if (!file) {
          if (live) setResult({ data: null });
          return;
        }
        const first = await file.getCurrentText();
        if (!live) return;
        setResult({ data: first ? first : null });
        // The fetched text; an error answer fails, and says why in its place.
        const fresh = await file.update();
        if (live && fresh) setResult({ data: fresh });
      } catch (error) {
        if (live) setResult({ error: `Error: ${failureText(error)}` });
      }
    })();
    return () => {
      live = false;
    };
  }, [model, representation, fileKey]);

  if (result === undefined) return <CircularProgress aria-label="Loading" />;
  if ('message' in result) return <p>{result.message}</p>;
  if ('error' in result) return <p>{result.error}</p>;
  if (result.data === null) return <p>{missingText[fileKey]}</p>;
  return (
    <pre className={fileKey === 'inputFile' ? 'prettyprint linenums prettyprinted' : undefined}>
      {result.data}
    </pre>
  );
}

// A chart's slot: not yet known, not drawn for this representation, known
// to be empty (with the reason said in its place), or its data.
type Slot<T> =
  | { state: 'loading' }
  | { state: 'none' }
  | { state: 'empty'; reason: string }
  | { state: 'data'; data: T };

interface LogSeries {
  values: { x: unknown; y: unknown }[];
}

interface RunData {
  start_time?: number | null;
  end_time?: number | null;
  time_steps?: { values: { x: number; y: string }[]; [key: string]: unknown };
}

interface ChartSlots {
  hrr: Slot<HrrSeries>;
  run: Slot<RunData>;
  mem: Slot<LogSeries>;
  cpu: Slot<LogSeries>;
  disk: Slot<LogSeries>;
}

const loading = { state: 'loading' } as const;
const loadingSlots: ChartSlots = {
  hrr: loading,
  run: loading,
  mem: loading,
  cpu: loading,
  disk: loading,
};

// What an empty chart says: a running run may not have written it yet.
export function noChartDataText(kind: RepKind | undefined): string {
  return kind === 'running' ? 'No data yet.' : 'No data.';
}

function hasValues(answer: unknown): boolean {
  const values = (answer as { values?: unknown } | null | undefined)?.values;
  return Array.isArray(values) && values.length > 0;
}

async function slot<T>(
  request: (() => Promise<T | null | undefined>) | undefined,
  kind: RepKind,
): Promise<Slot<T>> {
  if (!request) return { state: 'none' };
  try {
    const answer = await request();
    if (answer === null || answer === undefined)
      return { state: 'empty', reason: noChartDataText(kind) };
    return { state: 'data', data: answer };
  } catch (error) {
    console.warn('a chart could not be loaded', error);
    return { state: 'empty', reason: `Could not be loaded: ${failureText(error)}` };
  }
}

export function ChartsTab({
  session,
  model,
  representation,
}: {
  session: Session;
  model: Model | undefined;
  representation: RepKind | undefined;
}) {
  const [slots, setSlots] = useState<ChartSlots>(loadingSlots);
  const message = messageFor(model, representation);
  useEffect(() => {
    if (messageFor(model, representation) !== undefined) return;
    let live = true;
    setSlots(loadingSlots);
    const api = session.apiClient;
    const set =
      <K extends keyof ChartSlots>(key: K) =>
      (value: ChartSlots[K]) => {
        if (live) setSlots((now) => ({ ...now, [key]: value }));
      };
    const kind = representation!;
    const rep = model!.getRep(kind);
    const local = representation === 'local' ? model!.local : undefined;
    const runId =
      representation === 'stored'
        ? model!.stored?.runId
        : representation === 'running'
          ? model!.running?.runId
          : undefined;
    const phase = representation === 'stored' ? 'storage' : 'running';
    void slot<HrrSeries>(
      local
        ? () => local.getHRR()
        : runId
          ? async () => {
              const answer = await api.data<HrrSeries | null>(runId, phase, 'hrr', 'HRR');
              return hasValues(answer) ? answer : null;
            }
          : undefined,
      kind,
    ).then(set('hrr'));
    void slot<RunData>(
      runId && rep
        ? async () => {
            const answer = await api.runData<RunData | null>(runId, phase);
            return hasValues(answer?.time_steps) ? answer : null;
          }
        : undefined,
      kind,
    ).then(set('run'));
    const logRun = representation === 'running' ? runId : undefined;
    const log = (read: (id: string) => Promise<LogSeries | null>) =>
      logRun
        ? async () => {
            const answer = await read(logRun);
            return hasValues(answer) ? answer : null;
          }
        : undefined;
    void slot(
      log((id) => api.memLog(id)),
      kind,
    ).then(set('mem'));
    void slot(
      log((id) => api.cpuLog(id)),
      kind,
    ).then(set('cpu'));
    void slot(
      log((id) => api.diskLog(id)),
      kind,
    ).then(set('disk'));
    return () => {
      live = false;
    };
  }, [session, model, representation]);

  if (message !== undefined) return <p>{message}</p>;
  const space = <T,>(
    id: string,
    title: string,
    value: Slot<T>,
    draw: (data: T) => React.ReactNode,
  ) => {
    if (value.state === 'none') return null;
    if (value.state === 'loading') return <CircularProgress key={id} aria-label="Loading" />;
    if (value.state === 'empty') {
      return (
        <div key={id} id={id} className="chartSpace chart-empty">
          <div className="chart-empty-title">{title}</div>
          <p>{value.reason}</p>
        </div>
      );
    }
    return (
      <div key={id} id={id} className="chartSpace">
        {draw(value.data)}
      </div>
    );
  };
  return (
    <Suspense fallback={<CircularProgress aria-label="Loading" />}>
      <div className="charts">
        {space('hrrChartSpace', 'Heat Release Rate', slots.hrr, (series) => (
          <HrrChart title="Heat Release Rate" series={series} />
        ))}
        {space('runChartSpace', 'Run Time', slots.run, (data) => (
          <RunTimeChart
            title="Run Time"
            series={
              swapRunDataAxes({
                values: data.time_steps?.values ?? [],
                x_units: '',
                x_name: '',
                y_units: '',
                y_name: '',
              }).values
            }
            endTime={typeof data.end_time === 'number' ? data.end_time : undefined}
          />
        ))}
        {space('memChartSpace', 'Memory', slots.mem, (log) => (
          <LogChart title="Memory" kind="memory" log={log} />
        ))}
        {space('cpuChartSpace', 'Cpu', slots.cpu, (log) => (
          <LogChart title="Cpu" kind="cpu" log={log} />
        ))}
        {space('diskChartSpace', 'Disk', slots.disk, (log) => (
          <LogChart title="Disk" kind="disk" log={log} />
        ))}
      </div>
    </Suspense>
  );
}

const tabNames = ['Input Script', 'FDS Run Log', 'Output Log', 'Charts'];
const fileKeys: FileKey[] = ['inputFile', 'errFile', 'outFile'];

export function DetailTabs({
  session,
  model,
  representation,
  tab,
  setTab,
}: {
  session: Session;
  model: Model | undefined;
  representation: RepKind | undefined;
  // The tab shown, kept by the page for the next model chosen.
  tab: number;
  setTab: (tab: number) => void;
}) {
  // Everything of a tab is made anew for another model or representation.
  const selection = `${model?.chid ?? ''}/${representation ?? 'none'}`;
  return (
    <>
      <Box sx={{ gridRow: 1 }}>
        <Tabs value={tab} onChange={(_, value: number) => setTab(value)}>
          {tabNames.map((name, n) => (
            <Tab
              key={name}
              label={name}
              id={`simple-tab-${n}`}
              aria-controls={`simple-tabpanel-${n}`}
            />
          ))}
        </Tabs>
        <Divider />
      </Box>
      {tabNames.map((name, n) => (
        <div
          key={name}
          role="tabpanel"
          // the panel scrolls, so it takes the focus itself for the arrow keys
          tabIndex={0}
          hidden={tab !== n}
          id={`simple-tabpanel-${n}`}
          aria-labelledby={`simple-tab-${n}`}
          className="tab-panel"
        >
          {tab === n &&
            (n < 3 ? (
              <TextTab
                key={selection}
                model={model}
                representation={representation}
                fileKey={fileKeys[n]}
              />
            ) : (
              <ChartsTab
                key={selection}
                session={session}
                model={model}
                representation={representation}
              />
            ))}
        </div>
      ))}
    </>
  );
}
