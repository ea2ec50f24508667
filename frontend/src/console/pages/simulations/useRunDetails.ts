// What the simulation workspace asks the service about the selected run,
// each value held with the key it was fetched for, so that an answer for a
// run (or file) no longer shown is never shown for the current one. The
// polling stops when the run or the view changes or the page unmounts.
import { useEffect, useRef, useState } from 'react';
import type { ApiClient } from '../../../core/apiClient';
import type { RunEvent } from '../../lifecycle/buildTimeline';
import { readBoundedText, type FilePreviewText } from '../../../core/boundedText';
import {
  BoundedCache,
  lastLogLines,
  progressSeries,
  usageSeries,
  type UsageSeries,
} from './simulationData';

// A snapshot file's preview reads at most this much of it.
export const previewBytes = 2 * 1024 * 1024;
export const pollMs = 15000;

// For the page's lifetime: a run shown before appears at once when chosen again.
export const eventsCache = new BoundedCache<RunEvent[]>(200);
export const logCache = new BoundedCache<string[]>(200);

interface Keyed<V> {
  key: string;
  value: V;
}

function valueFor<V>(held: Keyed<V> | undefined, key: string | undefined): V | undefined {
  return held !== undefined && key !== undefined && held.key === key ? held.value : undefined;
}

export type DetailsApi = Pick<
  ApiClient,
  | 'events'
  | 'errText'
  | 'latestSnapshot'
  | 'snapshotContents'
  | 'snapshotFile'
  | 'runData'
  | 'cpuLog'
  | 'memLog'
  | 'diskLog'
>;

export interface RunActivity {
  // Undefined until the first attempt for this run has ended.
  events: RunEvent[] | undefined;
  eventsKnown: boolean;
  logLines: string[] | undefined;
}

// Events and the log tail of the run: at once, every pollMs, and at once
// again (restarting the interval) whenever `runsVersion` changes.
export function useRunActivity(
  api: DetailsApi,
  runId: string | undefined,
  live: boolean,
  runsVersion: unknown,
): RunActivity {
  const [events, setEvents] = useState<Keyed<RunEvent[] | undefined>>();
  const [log, setLog] = useState<Keyed<string[]>>();
  const liveRef = useRef(live);
  liveRef.current = live;

  useEffect(() => {
    if (runId === undefined) return;
    let current = true;
    const fetchBoth = () => {
      api.events<RunEvent[]>(runId).then(
        (list) => {
          if (!current) return;
          const value = Array.isArray(list) ? list : [];
          eventsCache.set(runId, value);
          setEvents({ key: runId, value });
        },
        () => {
          if (current)
            setEvents((held) => (held?.key === runId ? held : { key: runId, value: undefined }));
        },
      );
      api.errText(runId, liveRef.current ? 'running' : 'storage').then(
        (text) => {
          if (!current) return;
          const lines = lastLogLines(text);
          logCache.set(runId, lines);
          setLog({ key: runId, value: lines });
        },
        () => undefined,
      );
    };
    fetchBoth();
    const timer = setInterval(fetchBoth, pollMs);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, [api, runId, runsVersion]);

  const held = events !== undefined && events.key === runId ? events : undefined;
  const cachedEvents = runId === undefined ? undefined : eventsCache.get(runId);
  return {
    events: held?.value ?? cachedEvents,
    eventsKnown: held !== undefined || cachedEvents !== undefined,
    logLines: valueFor(log, runId) ?? (runId === undefined ? undefined : logCache.get(runId)),
  };
}

export interface SnapshotFiles {
  snapshotId: string | undefined;
  names: string[];
}

// The latest snapshot's file names, while `active`.
export function useSnapshotFiles(
  api: DetailsApi,
  runId: string | undefined,
  active: boolean,
): SnapshotFiles | undefined {
  const [files, setFiles] = useState<Keyed<SnapshotFiles>>();
  useEffect(() => {
    if (runId === undefined || !active) return;
    let current = true;
    const settle = (value: SnapshotFiles) => {
      if (current) setFiles({ key: runId, value });
    };
    api.latestSnapshot(runId).then(
      (snapshotId) => {
        if (snapshotId === null || snapshotId === undefined) {
          settle({ snapshotId: undefined, names: [] });
          return;
        }
        api.snapshotContents<unknown>(runId, snapshotId).then(
          (list) => settle({ snapshotId, names: fileNames(list) }),
          () => settle({ snapshotId, names: [] }),
        );
      },
      () => settle({ snapshotId: undefined, names: [] }),
    );
    return () => {
      current = false;
    };
  }, [api, runId, active]);
  return valueFor(files, runId);
}

function fileNames(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  const names: string[] = [];
  for (const entry of list) {
    if (typeof entry === 'string') names.push(entry);
    else if (entry !== null && typeof entry === 'object') {
      const { path, name } = entry as { path?: unknown; name?: unknown };
      if (typeof path === 'string') names.push(path);
      else if (typeof name === 'string') names.push(name);
    }
  }
  return names;
}

export type FileContent = { text: FilePreviewText } | { failed: true };

// One file's text; absent while it loads.
export function useFileText(
  api: DetailsApi,
  runId: string | undefined,
  snapshotId: string | undefined,
  name: string | undefined,
): FileContent | undefined {
  const [content, setContent] = useState<Keyed<FileContent>>();
  const key =
    runId === undefined || snapshotId === undefined || name === undefined
      ? undefined
      : `${runId}/${snapshotId}/${name}`;
  useEffect(() => {
    if (key === undefined || runId === undefined || snapshotId === undefined || name === undefined)
      return;
    let current = true;
    const settle = (value: FileContent) => {
      if (current) setContent({ key, value });
    };
    api
      .snapshotFile(runId, snapshotId, name)
      .then((body) => (body === null ? undefined : readBoundedText(body, previewBytes)))
      .then(
        (text) => settle(text === undefined ? { failed: true } : { text }),
        () => settle({ failed: true }),
      );
    return () => {
      current = false;
    };
  }, [api, key, runId, snapshotId, name]);
  return valueFor(content, key);
}

export interface RunUsage {
  progress: UsageSeries | undefined;
  cpu: UsageSeries | undefined;
  mem: UsageSeries | undefined;
  disk: UsageSeries | undefined;
  // Whether the three logs have answered.
  logsKnown: boolean;
}

interface Logs {
  cpu?: UsageSeries;
  mem?: UsageSeries;
  disk?: UsageSeries;
}

// Run data at once and every pollMs, the three usage logs once, while `active`.
export function useRunUsage(api: DetailsApi, runId: string | undefined, active: boolean): RunUsage {
  const [progress, setProgress] = useState<Keyed<UsageSeries | undefined>>();
  const [logs, setLogs] = useState<Keyed<Logs>>();

  useEffect(() => {
    if (runId === undefined || !active) return;
    let current = true;
    const fetchData = () => {
      api.runData<unknown>(runId).then(
        (data) => {
          if (current) setProgress({ key: runId, value: progressSeries(data) });
        },
        () => {
          if (current) setProgress({ key: runId, value: undefined });
        },
      );
    };
    fetchData();
    const timer = setInterval(fetchData, pollMs);
    const settled = (call: Promise<unknown>) =>
      call.then(usageSeries, () => undefined as UsageSeries | undefined);
    void Promise.all([
      settled(api.cpuLog(runId)),
      settled(api.memLog(runId)),
      settled(api.diskLog(runId)),
    ]).then(([cpu, mem, disk]) => {
      if (current) setLogs({ key: runId, value: { cpu, mem, disk } });
    });
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, [api, runId, active]);

  const held = valueFor(logs, runId);
  return {
    progress: valueFor(progress, runId),
    cpu: held?.cpu,
    mem: held?.mem,
    disk: held?.disk,
    logsKnown: held !== undefined,
  };
}
