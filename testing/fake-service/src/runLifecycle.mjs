// Runs that go through their life while a test watches: each step adds the
// next event of the run's life and moves its phase with it.
// - POST /testing/runs/lifecycle {chid?, stepMs?} opens a run of a seeded
//   simulation (`chid`, else the first run's) with only its "created" event
//   and answers {run_id}; with `stepMs` the run takes its next step every
//   `stepMs` milliseconds by itself.
// - POST /testing/runs/{id}/advance {to?} takes the next step, or every step
//   up to the event named `to`; answers {events}. An unknown run is 404, a
//   run at the end of its life 409, a `to` that is no later event 400.
// - POST /testing/runs/{id}/events-fault {status?, count?} answers the next
//   `count` (default 1) GET /runs/{id}/events with an error document of
//   `status` (default 500).
// A run that reaches "storage_ended" gets a snapshot of its results.
import {
  HttpError,
  badRequest,
  notFound,
  readJson,
  sendData,
  sendError,
  sendJson,
} from './http.mjs';
import { iso, runIdText } from './seed.mjs';
import { seededRandom, ulid } from './random.mjs';

export const lifeEvents = [
  'created',
  'input_uploaded',
  'pre_processed',
  'queued',
  'started',
  'stopped',
  'storage_started',
  'storage_ended',
  'archive',
];

// A started run would reach its end time after this many wall-clock minutes.
const RUN_MINUTES = 1;

function step(run, t, random) {
  const next = lifeEvents.find((name) => !run.events.some((e) => e.event === name));
  if (next === undefined) return false;
  if (next === 'started') {
    run.phase = 'running';
    run.started_ms = t;
    run.speed = run.end_time / (RUN_MINUTES * 60);
  } else if (next === 'stopped') {
    // Steps go in order, so the run has started and reached its end time.
    run.phase = 'storing';
    run.last_sim = run.end_time;
    run.last_wall_ms = t;
    run.close_ms = t;
  } else if (next === 'storage_ended') {
    run.phase = 'stored';
    run.snapshots.push({ id: `snap_${ulid(t, random)}`, time_ms: t });
  } else if (next === 'archive') {
    run.phase = 'archived';
    run.archived_ms = t;
  }
  run.events.push({ event: next, time: iso(t) });
  run.update_ms = t;
  return true;
}

export function runLifecycle({ route, state, findRun, now }) {
  const random = seededRandom(4242);
  const eventFaults = new Map();

  function stateRun(id) {
    const run = state.runs.find((r) => r.run_id === id.toLowerCase());
    if (!run) throw notFound('NoSuchRun', 'No such run', `There is no run ${id}.`);
    return run;
  }

  function open({ chid, stepMs }) {
    const template = chid ? state.runs.find((r) => r.chid === chid) : state.runs[0];
    if (!template)
      throw notFound('UnknownNotFound', 'No such simulation', `No simulation ${chid}.`);
    const t = now();
    const run = {
      ...template,
      run_id: runIdText(random),
      phase: 'queued',
      events: [],
      snapshots: [],
      open_ms: t,
      update_ms: t,
      cost_cents: 0,
    };
    for (const key of ['close_ms', 'started_ms', 'last_sim', 'last_wall_ms', 'archived_ms']) {
      delete run[key];
    }
    delete run.deprecated_ms;
    delete run.fileTexts;
    run.events.push({ event: 'created', time: iso(t) });
    state.runs.push(run);
    if (Number.isFinite(stepMs) && stepMs > 0) {
      const tick = () => {
        if (step(run, now(), random)) setTimeout(tick, stepMs).unref();
      };
      setTimeout(tick, stepMs).unref();
    }
    return run;
  }

  function advance(run, to) {
    if (to !== undefined) {
      const target = lifeEvents.indexOf(to);
      if (target < 0 || run.events.some((e) => e.event === to)) {
        throw badRequest('No such later event', `${to} is not a later event of run ${run.run_id}.`);
      }
      while (!run.events.some((e) => e.event === to)) step(run, now(), random);
      return;
    }
    if (!step(run, now(), random)) {
      throw new HttpError(
        409,
        'Other',
        'Run at its end',
        `Run ${run.run_id} has no further stage.`,
      );
    }
  }

  async function control(req, res, url) {
    if (req.method !== 'POST') throw notFound();
    const body = (await readJson(req)) ?? {};
    if (url.pathname === '/testing/runs/lifecycle') {
      return sendJson(res, 200, { run_id: open(body).run_id });
    }
    const match = /^\/testing\/runs\/([^/]+)\/(advance|events-fault)$/.exec(url.pathname);
    if (!match) throw notFound();
    const run = stateRun(decodeURIComponent(match[1]));
    if (match[2] === 'advance') {
      advance(run, body.to);
      return sendJson(res, 200, { events: run.events });
    }
    const fault = {
      status: Number.isInteger(body.status) ? body.status : 500,
      count: Number.isInteger(body.count) ? body.count : 1,
    };
    eventFaults.set(run.run_id, fault);
    return sendJson(res, 200, fault);
  }

  const routes = [
    route('GET', '/runs/:id/events', (c) => {
      const run = findRun(c.user, c.params.id);
      const fault = eventFaults.get(run.run_id);
      if (fault && fault.count > 0) {
        fault.count -= 1;
        return sendError(
          c.res,
          new HttpError(
            fault.status,
            'UnknownStdError',
            'Events unavailable',
            'The run events could not be read.',
          ),
        );
      }
      sendData(c.res, { events: run.events });
    }),
  ];

  return { routes, control };
}
