import { describe, expect, it } from 'vitest';
import type { RunStatus } from '../../core/runStatus';
import { buildTimeline, lifecycleStages, type RunEvent, type StageState } from './buildTimeline';

function at(minute: number): string {
  return new Date(Date.UTC(2026, 2, 5, 10, minute)).toISOString();
}

function events(...names: string[]): RunEvent[] {
  return names.map((event, i) => ({ event, time: at(i) }));
}

// The states of the sixteen stages as one line, a letter each:
// d done, a active, s skipped, p pending, f failed.
function states(list: RunEvent[], status?: RunStatus): string {
  const letter: Record<StageState, string> = {
    done: 'd',
    active: 'a',
    skipped: 's',
    pending: 'p',
    failed: 'f',
  };
  return buildTimeline(list, lifecycleStages, undefined, undefined, status)
    .map((entry) => letter[entry.state])
    .join('');
}

describe('buildTimeline', () => {
  it.each<[string, RunEvent[], string]>([
    ['no events', [], 'pppppppppppppppp'],
    ['just created', events('created'), 'appppppppppppppp'],
    [
      'inputs through start',
      events('created', 'input_uploaded', 'pre_processed', 'queued', 'started'),
      'dddddapppppppppp',
    ],
    [
      'a normal life to archive',
      events(
        'created',
        'input_uploaded',
        'pre_processed',
        'queued',
        'started',
        'stopped',
        'storage_started',
        'storage_ended',
        'archive',
      ),
      'ddddddddddappppp',
    ],
    ['started without the earlier stages', events('created', 'started'), 'dssssapppppppppp'],
    [
      'storage events before a stop do not count',
      events('created', 'started', 'storage_started', 'storage_ended'),
      'dssssapppppppppp',
    ],
    [
      'a stop without storage',
      events('created', 'queued', 'started', 'stopped'),
      'dsssddappppppppp',
    ],
    [
      'a failed run that never started',
      events('created', 'input_uploaded', 'pre_processed', 'queued', 'stopped'),
      'ddddd' + 'sa' + 'ppppppppp',
    ],
    [
      'storage that stopped before it ended',
      events('created', 'started', 'stopped', 'storage_started'),
      'dssssddapppppppp',
    ],
    [
      'events out of order',
      events('started', 'queued', 'created', 'pre_processed', 'input_uploaded'),
      'dddddapppppppppp',
    ],
    [
      'duplicate events',
      events('created', 'created', 'queued', 'queued', 'started', 'started'),
      'dsssdapppppppppp',
    ],
    ['unknown events are ignored', events('created', 'heartbeat', 'paused'), 'appppppppppppppp'],
  ])('%s', (_name, list, expected) => {
    expect(states(list)).toBe(expected);
  });

  // A run that closed without results has ended where its events stop: no
  // stage is under way and none is still to come, and its Cleanup stage,
  // which tells the end, is failed rather than done.
  it.each<[string, RunStatus, RunEvent[], string]>([
    [
      'a run that stopped without results',
      'noResults',
      events('created', 'queued', 'started', 'stopped'),
      'dsssddfsssssssss',
    ],
    [
      'a killed run',
      'killed',
      events('created', 'queued', 'started', 'killed', 'stopped'),
      'dsssddfsssssssss',
    ],
    [
      'a run killed in the queue',
      'killed',
      events('created', 'queued', 'killed'),
      'dsssdsfsssssssss',
    ],
    [
      'an archived run without results',
      'noResults',
      events('created', 'started', 'stopped', 'archive'),
      'dssssdfssddsssss',
    ],
    [
      'a complete run',
      'complete',
      events('created', 'started', 'stopped', 'storage_started'),
      'dssssddapppppppp',
    ],
    ['a running run', 'running', events('created', 'started'), 'dssssapppppppppp'],
  ])('%s', (_name, status, list, expected) => {
    expect(states(list, status)).toBe(expected);
  });

  it('gives stages sharing an event the same start, the earlier done', () => {
    const entries = buildTimeline(events('created', 'input_uploaded', 'pre_processed'));
    const validated = entries[2];
    const uploaded = entries[3];
    expect(validated.timeStart).toEqual(new Date(at(2)));
    expect(uploaded.timeStart).toEqual(new Date(at(2)));
    expect(validated.timeEnd).toEqual(new Date(at(2)));
    expect(validated.state).toBe('done');
    expect(uploaded.state).toBe('active');
    expect(uploaded.timeEnd).toBeUndefined();
  });

  it('shows Archived active when the last event is archive', () => {
    const entries = buildTimeline(events('created', 'stopped', 'archive'));
    expect(entries.find((e) => e.id === 'archiving')?.state).toBe('done');
    expect(entries.find((e) => e.id === 'archived')?.state).toBe('active');
  });

  it('counts the first time of a name and ends each stage at the next start', () => {
    const list: RunEvent[] = [
      { event: 'created', time: at(0) },
      { event: 'started', time: at(20) },
      { event: 'created', time: at(5) },
      { event: 'stopped', time: at(50) },
      { event: 'started', time: at(30) },
    ];
    const entries = buildTimeline(list);
    expect(entries[0].timeStart).toEqual(new Date(at(0)));
    // Skipped stages have no start; the next one that has one ends Create.
    expect(entries[0].timeEnd).toEqual(new Date(at(20)));
    expect(entries[5].timeStart).toEqual(new Date(at(20)));
    expect(entries[5].timeEnd).toEqual(new Date(at(50)));
    expect(entries[6].timeStart).toEqual(new Date(at(50)));
    expect(entries[6].timeEnd).toBeUndefined();
  });

  it('puts progress and log lines on the active running stage only', () => {
    const entries = buildTimeline(
      events('created', 'started'),
      lifecycleStages,
      { current: 30, total: 120 },
      ['step 10', 'step 20'],
    );
    const running = entries[5];
    expect(running.progress).toBe(0.25);
    expect(running.progressSeconds).toEqual({ current: 30, total: 120 });
    expect(running.sub).toEqual([{ ev: 'step 10' }, { ev: 'step 20' }]);
    for (const entry of entries.filter((e) => e.id !== 'running')) {
      expect(entry.sub).toEqual([]);
      expect(entry.progress).toBeUndefined();
    }
  });

  it.each([
    ['a finished run', events('created', 'started', 'stopped'), { current: 120, total: 120 }],
    ['a run not yet started', events('created', 'queued'), { current: 0, total: 120 }],
  ])('gives %s no progress on the running stage', (_name, list, progress) => {
    const running = buildTimeline(list, lifecycleStages, progress)[5];
    expect(running.progress).toBeUndefined();
    expect(running.progressSeconds).toBeUndefined();
  });

  it('gives no fraction for a run without a known total', () => {
    const running = buildTimeline(events('created', 'started'), lifecycleStages, {
      current: 3,
      total: 0,
    })[5];
    expect(running.progressSeconds).toEqual({ current: 3, total: 0 });
    expect(running.progress).toBeUndefined();
  });

  it('derives states among the stages given', () => {
    const strip = lifecycleStages.filter((s) =>
      ['inputs', 'queued', 'running', 'analysed', 'archived'].includes(s.id),
    );
    const entries = buildTimeline(events('created', 'queued', 'started'), strip);
    expect(entries.map((e) => [e.id, e.state])).toEqual([
      ['inputs', 'skipped'],
      ['queued', 'done'],
      ['running', 'active'],
      ['analysed', 'pending'],
      ['archived', 'pending'],
    ]);
  });
});
