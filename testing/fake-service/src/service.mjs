// The fake Vaskor service: one HTTP server for the API host (below /v5),
// the password exchange at /v3/login3, the browser sign-in page at /login
// and a few /testing controls.
import { createServer } from 'node:http';
import { randomUUID } from 'node:crypto';
import {
  HttpError,
  badRequest,
  cors,
  notFound,
  readBody,
  readForm,
  readJson,
  send,
  sendData,
  sendError,
  sendHtml,
  sendJson,
  sendText,
} from './http.mjs';
import { errorPage, isLoopbackRedirect, loginForm, postBackPage } from './loginPage.mjs';
import {
  iso,
  liveProgress,
  presence,
  runEntry,
  runIdText,
  seedOrganisation,
  updateMs,
} from './seed.mjs';
import { SnapshotStore, parseRange } from './snapshots.mjs';
import { checkKeyPairToken, TokenIssuer } from './tokens.mjs';
import { microsoftIdToken } from './identity.mjs';
import { seededRandom } from './random.mjs';
import { runFileRoutes } from './runFiles.mjs';
import { runLifecycle } from './runLifecycle.mjs';
import { outageControl } from './outage.mjs';
import { projectMergeRoutes } from './projectMerge.mjs';
import { workspaceDetails } from './workspaceDetails.mjs';
import { consoleSessionRoutes, sessionBearer } from './consoleSession.mjs';
import { sharePage } from './sharePage.mjs';
import { billingProviderPage, billingRoutes } from './billing.mjs';
import {
  HOSTILE_DOWNLOADS,
  addHostileRun,
  hostilePage,
  manyEntriesArchive,
  sendEndless,
  sendEndlessSnapshot,
  sendErrorFlood,
  sendShortSnapshot,
} from './hostile.mjs';
import { releasePackageRoutes } from './releasePackages.mjs';

const RUN_PAGE = 25;
const GIB = 1024 ** 3;
const PROJECT_PAGE = 3;
const DISTRIBUTION_PAGE = 10;
const JSON_TYPE = { 'Content-Type': 'application/json' };

const route = (method, pattern, handler) => ({
  method,
  regex: new RegExp(`^${pattern.replace(/:(\w+)/g, '(?<$1>[^/]+)')}$`),
  handler,
});

export function createFakeService(options = {}) {
  const state = seedOrganisation({
    password: options.password,
    now: options.now ?? options.clock?.() ?? Date.now(),
    runCount: options.runCount,
  });
  state.release = null;
  state.updateChecks = [];
  state.hostile = options.hostile === true;
  state.endless = { requests: 0, bytesSent: 0 };
  if (state.hostile) addHostileRun(state, seededRandom(13));
  // The run whose download misbehaves, and how (hostile mode only).
  state.hostileDownload = null;
  const tokens = new TokenIssuer();
  const snapshots = new SnapshotStore();
  const faults = {
    cutSnapshotAfterBytes: null,
    awayAfterSnapshotBytes: null,
    listing: null,
    snapshotIgnoresRange: false,
    endlessMe: false,
    silentMe: false,
  };
  // Page answers held back by a stalled-page fault, ended when the service closes.
  const stalled = new Set();
  const idempotency = new Map();
  const releasePackages = releasePackageRoutes();
  // Changed while the service runs through /testing/snapshot-speed.
  let snapshotBytesPerSecond = options.snapshotBytesPerSecond ?? 0;
  const random = seededRandom(7);
  const log = options.log ?? (() => {});

  const userByName = (accountId, username) =>
    state.users.find((u) => u.account_id === accountId && u.username === username);

  const issueToken = (user) =>
    tokens.sign({
      sub: user.id,
      account_id: user.account_id,
      username: user.username,
      email: user.email,
    });

  function authenticate(req) {
    const header = req.headers.authorization ?? sessionBearer(req);
    if (!header.startsWith('Bearer ')) {
      throw new HttpError(
        401,
        'NotAuthorized',
        'Not signed in',
        'The request carries no bearer token.',
      );
    }
    let token = header.slice('Bearer '.length);
    if (token.startsWith('pwd:')) token = token.slice(4);
    const pair = checkKeyPairToken(token, state.keyPairs);
    if (pair) return userByName(state.org.account_id, pair.username);
    const verified = tokens.verify(token);
    if (verified.error === 'expired') {
      throw new HttpError(401, 'TokenExpired', 'Token expired', 'The sign-in has expired.');
    }
    const user = verified.claims && state.users.find((u) => u.id === verified.claims.sub);
    if (!user)
      throw new HttpError(401, 'NotAuthorized', 'Not signed in', 'The bearer token is not valid.');
    return user;
  }

  function orgOf(user, acct) {
    if (acct !== user.account_id) {
      throw new HttpError(403, 'UnknownForbidden', 'Forbidden', `No access to account ${acct}.`);
    }
    return acct;
  }

  function findRun(user, runId) {
    const run = state.runs.find((r) => r.run_id === runId.toLowerCase());
    if (!run || run.account_id !== user.account_id) {
      throw notFound('NoSuchRun', 'No such run', `There is no run ${runId}.`);
    }
    return run;
  }

  function findSnapshot(run, snapId) {
    const snap = run.snapshots.find((s) => s.id.toUpperCase() === snapId.toUpperCase());
    if (!snap)
      throw notFound('NoFile', 'No such snapshot', `Run ${run.run_id} has no snapshot ${snapId}.`);
    return snap;
  }

  function findProject(number) {
    const project = state.projects.find((p) => p.number === number);
    if (!project)
      throw notFound('UnknownNotFound', 'No such project', `There is no project ${number}.`);
    return project;
  }

  function findWorkspace(id) {
    const workspace = state.workspaces.find((w) => w.id === id);
    if (!workspace)
      throw notFound('UnknownNotFound', 'No such workspace', `There is no workspace ${id}.`);
    return workspace;
  }

  // A page answered wrongly on purpose: the connection cut halfway through the
  // body, a body that is not JSON, a 500 error document, or no answer at all.
  function sendFaultyPage(res, text, kind) {
    if (kind === 'stall') {
      stalled.add(res);
      res.on('close', () => stalled.delete(res));
      return;
    }
    if (kind === 'error') {
      return sendError(
        res,
        new HttpError(500, 'UnknownStdError', 'Internal error', 'Listing failed.'),
      );
    }
    if (kind === 'malformed') return send(res, 200, text.slice(0, text.length / 2), JSON_TYPE);
    const body = Buffer.from(text, 'utf8');
    res.writeHead(200, { 'Content-Length': body.length, ...JSON_TYPE });
    res.write(body.subarray(0, body.length / 2), () => res.socket?.destroy());
  }

  // The listing fault set through /testing/faults hits the `page`-th page
  // request of its list once.
  function listingFault(list) {
    const fault = faults.listing;
    if (fault === null || fault.list !== list || ++fault.seen < fault.page) return null;
    faults.listing = null;
    return fault.kind;
  }

  // One page of `items` (each turned into its answer by `wire`), with
  // links.next for the rest; the last page has no links.
  function sendPage(res, url, items, pageSize, list, wire = (item) => item) {
    const cursor = Math.max(0, Number(url.searchParams.get('cursor') ?? 0) || 0);
    const limit = Math.min(
      100,
      Math.max(1, Number(url.searchParams.get('limit') ?? pageSize) || pageSize),
    );
    const body = {
      data: items.slice(cursor, cursor + limit).map(wire),
      meta: { total: items.length },
    };
    if (cursor + limit < items.length) {
      const next = new URLSearchParams(url.searchParams);
      next.set('cursor', String(cursor + limit));
      body.links = { next: `${url.pathname.replace(/^\/v5/, '')}?${next}` };
    }
    const fault = listingFault(list);
    if (fault !== null) return sendFaultyPage(res, JSON.stringify(body), fault);
    sendJson(res, 200, body);
  }

  const meRecord = (user) => ({
    id: user.id,
    username: user.username,
    name: user.name,
    email: user.email,
    role: user.role,
    account_id: user.account_id,
    org: { ...(user.account_id === state.org.account_id ? state.org : state.otherOrg) },
  });

  // What the service takes as the time: a running run's progress and update
  // time follow it. A test that compares two listings can hold it still.
  const now = options.clock ?? (() => Date.now());

  // How the run's download misbehaves, if it does.
  const hostileDownload = (run) =>
    state.hostileDownload?.runId === run.run_id ? state.hostileDownload.kind : null;
  let manyEntries = null;

  function sendSnapshot(req, res, archive) {
    if (faults.snapshotIgnoresRange) return sendShortSnapshot(res);
    const range = parseRange(req.headers.range, archive.length);
    if (range === 'unsatisfiable') {
      send(res, 416, '', { 'Content-Range': `bytes */${archive.length}` });
      return;
    }
    const start = range ? range.start : 0;
    const end = range ? range.end : archive.length - 1;
    const headers = {
      'Content-Type': 'application/x-tar',
      'Accept-Ranges': 'bytes',
      'Content-Length': end - start + 1,
    };
    if (range) headers['Content-Range'] = `bytes ${start}-${end}/${archive.length}`;
    res.writeHead(range ? 206 : 200, headers);
    const away = faults.awayAfterSnapshotBytes !== null;
    const cut = away ? faults.awayAfterSnapshotBytes : faults.cutSnapshotAfterBytes;
    faults.cutSnapshotAfterBytes = null;
    faults.awayAfterSnapshotBytes = null;
    // A paced transfer goes out in pieces of about a twentieth of a second's
    // worth, so that even a small archive takes its time.
    const chunk = () =>
      snapshotBytesPerSecond > 0
        ? Math.min(64 * 1024, Math.max(1024, Math.floor(snapshotBytesPerSecond / 20)))
        : 64 * 1024;
    let offset = start;
    let sent = 0;
    const pump = () => {
      while (offset <= end) {
        let size = Math.min(chunk(), end - offset + 1);
        if (cut !== null && sent + size > cut) size = cut - sent;
        const data = archive.subarray(offset, offset + Math.max(0, size));
        offset += data.length;
        sent += data.length;
        if (cut !== null && sent >= cut) {
          // The connection drops once these bytes have gone out, or the
          // whole service goes away.
          res.write(data, () => (away ? outage.goAway() : res.socket?.destroy()));
          return;
        }
        res.write(data);
        if (snapshotBytesPerSecond > 0) {
          setTimeout(pump, (size / snapshotBytesPerSecond) * 1000);
          return;
        }
      }
      res.end();
    };
    pump();
  }

  function logSeries(run, kind) {
    if (!run.started_ms) return null;
    const { last_wall_ms } = liveProgress(run, now());
    const end = last_wall_ms ?? run.close_ms ?? now();
    const values = [];
    const step = Math.max(60000, Math.floor((end - run.started_ms) / 120));
    let i = 0;
    for (let t = run.started_ms; t <= end; t += step, i++) {
      // Memory and disk in bytes, CPU in per cent.
      const y =
        kind === 'mem'
          ? Math.round((run.cores * 1.6 + Math.sin(i / 7) * 0.4) * GIB)
          : kind === 'cpu'
            ? Math.round((92 + Math.sin(i / 3) * 5) * 100) / 100
            : Math.round((4 + i * 0.05) * GIB);
      values.push({ x: iso(t), y });
    }
    const units = { mem: 'B', cpu: '%', disk: 'B' }[kind];
    return {
      name: kind,
      x_units: 'datetime',
      x_name: 'Time',
      y_units: units,
      y_name: kind,
      values,
    };
  }

  function runData(run) {
    const { last_sim, last_wall_ms } = liveProgress(run, now());
    const values = [];
    if (run.started_ms && last_sim > 0) {
      for (let k = 1; k <= 50; k++) {
        const wall = run.started_ms + ((last_wall_ms - run.started_ms) * k) / 50;
        values.push({ x: (last_sim * k) / 50, y: iso(wall).slice(0, 19) });
      }
    }
    return {
      start_time: 0,
      end_time: run.end_time,
      time_steps: {
        name: 'Run Time',
        x_units: 'Simulation Time',
        x_name: 'Wall Time',
        y_units: 's',
        y_name: 'datetime',
        values,
      },
    };
  }

  function hrrSeries(run, value) {
    const { last_sim } = liveProgress(run, now());
    const values = [];
    for (let t = 0; t <= (last_sim ?? 0); t += Math.max(1, Math.round(run.end_time / 100))) {
      values.push({ x: t, y: Math.min(5000, 0.0117 * t * t) });
    }
    return { name: value, x_units: 's', x_name: 'Time', y_units: 'kW', y_name: value, values };
  }

  const lifecycle = runLifecycle({ route, state, findRun, now });
  const apiRoutes = [
    route('GET', '/me', (c) => {
      if (faults.silentMe) {
        // Taken and never answered; ended when the service closes.
        stalled.add(c.res);
        c.res.on('close', () => stalled.delete(c.res));
        return;
      }
      if (faults.endlessMe) sendEndless(c.res);
      else sendData(c.res, meRecord(c.user));
    }),
    route('GET', '/me/logos', (c) => sendData(c.res, state.logos)),
    route('GET', '/me/workspace_tabs', (c) =>
      sendData(c.res, state.workspaceTabs.get(c.user.id) ?? { tabs: [] }),
    ),
    route('PUT', '/me/workspace_tabs', async (c) => {
      const body = await readJson(c.req);
      const valid =
        Array.isArray(body?.tabs) &&
        body.tabs.every(
          (t) => (t?.kind === 'project' || t?.kind === 'workspace') && typeof t.id === 'string',
        );
      if (!valid) throw badRequest('Invalid tabs', 'tabs must be a list of {kind, id}.');
      state.workspaceTabs.set(c.user.id, { tabs: body.tabs });
      sendData(c.res, { tabs: body.tabs });
    }),
    route('GET', '/org/ms-profile', (c) => sendData(c.res, state.msProfile)),
    route('PUT', '/org/ms-profile', async (c) => {
      const body = await readJson(c.req);
      if (typeof body?.enabled !== 'boolean')
        throw badRequest('Invalid setting', 'enabled must be true or false.');
      state.msProfile = { enabled: body.enabled };
      sendData(c.res, state.msProfile);
    }),
    route('GET', '/orgs/:acct/runs', (c) => {
      const from = c.url.searchParams.get('from_time');
      const chid = c.url.searchParams.get('chid');
      if (from !== null && !/^\d+$/.test(from))
        throw badRequest('Invalid from_time', 'from_time is milliseconds since the epoch.');
      const t = now();
      const items = state.runs
        .filter((r) => r.account_id === c.user.account_id)
        .filter((r) => from === null || updateMs(r, t) >= Number(from))
        .filter((r) => !chid || r.chid === chid);
      sendPage(c.res, c.url, items, RUN_PAGE, 'runs', (r) => runEntry(r, t));
    }),
    route('POST', '/orgs/:acct/runs', async (c) => {
      const key = c.req.headers['idempotency-key'];
      const input = await readBody(c.req);
      if (key && idempotency.has(key))
        return sendData(c.res, runEntry(idempotency.get(key), now()), 201);
      const q = c.url.searchParams;
      const chid = q.get('chid') ?? '';
      if (chid === '' || Buffer.byteLength(chid) > 50 || /[. ]/.test(chid)) {
        throw badRequest('Invalid CHID', `"${chid}" is not a valid CHID.`);
      }
      const cores = /^Cores([1-9]|[12]\d|3[0-2])$/.exec(q.get('instance_type') ?? '');
      if (!cores)
        throw badRequest(
          'Invalid instance type',
          `Unknown instance type ${q.get('instance_type')}.`,
        );
      if (!/^\d+\.\d+\.\d+$/.test(q.get('fds_version') ?? ''))
        throw badRequest('Invalid FDS version');
      const project = q.get('project') ? findProject(q.get('project')) : state.projects[0];
      if (
        state.runs.some((r) => r.chid === chid && !r.close_ms && r.account_id === c.user.account_id)
      ) {
        return sendJson(c.res, 409, errorDocument409(chid));
      }
      if (input.length === 0)
        throw badRequest('No input file', 'The body must hold the FDS input file.');
      const t = now();
      const run = {
        run_id: runIdText(random),
        chid,
        title: /TITLE='([^']*)'/.exec(input.toString('utf8'))?.[1] ?? chid,
        account_id: c.user.account_id,
        phase: 'queued',
        open_ms: t,
        update_ms: t,
        username: c.user.username,
        project_id: project.id,
        project_number: project.number,
        cores: Number(cores[1]),
        fds_version: q.get('fds_version'),
        end_time: 600,
        speed: 0.1,
        cost_cents: 0,
        events: [
          { event: 'created', time: iso(t) },
          { event: 'input_uploaded', time: iso(t) },
        ],
        snapshots: [],
        // Its snapshots hold the input file as it was sent.
        inputText: input.toString('utf8'),
        location: { Hetzner: '10.20.0.9' },
      };
      state.runs.unshift(run);
      if (key) idempotency.set(key, run);
      sendData(c.res, runEntry(run, t), 201);
    }),
    route('GET', '/orgs/:acct/project_details', (c) => {
      sendPage(c.res, c.url, state.projects, PROJECT_PAGE, 'project_details');
    }),
    route('POST', '/orgs/:acct/projects', async (c) => {
      const body = await readJson(c.req);
      if (typeof body?.number !== 'string' || !/^[A-Za-z0-9._-]{1,32}$/.test(body.number)) {
        throw badRequest(
          'Invalid project number',
          'Letters, digits, "-", "_" and ".", up to 32 characters.',
        );
      }
      if (state.projects.some((p) => p.number === body.number)) {
        throw new HttpError(
          409,
          'Other',
          'Project exists',
          `Project ${body.number} exists already.`,
        );
      }
      const project = {
        id: randomUUID(),
        number: body.number,
        title: typeof body.title === 'string' ? body.title : null,
        creation_date: iso(now()),
        soft_limit: body.soft_limit ?? null,
        hard_limit: body.hard_limit ?? null,
        spend: ['Gbp', 0],
        storage: { standard: 0, archived: 0 },
      };
      state.projects.push(project);
      sendData(c.res, project, 201);
    }),
    route('DELETE', '/orgs/:acct/projects/:number', (c) => {
      const project = findProject(decodeURIComponent(c.params.number));
      if (state.runs.some((r) => r.project_number === project.number)) {
        throw new HttpError(
          409,
          'Other',
          'Project in use',
          `Project ${project.number} still has runs.`,
        );
      }
      state.projects = state.projects.filter((p) => p !== project);
      sendData(c.res, { deleted: project.number });
    }),
    route('PUT', '/orgs/:acct/projects/:number/title', async (c) => {
      const project = findProject(decodeURIComponent(c.params.number));
      project.title = (await readBody(c.req)).toString('utf8');
      sendData(c.res, project);
    }),
    route('PUT', '/orgs/:acct/projects/:number/budget', async (c) => {
      const project = findProject(decodeURIComponent(c.params.number));
      const body = await readJson(c.req);
      const limit = (v) =>
        v === null || v === undefined ? null : Number.isInteger(v) && v >= 0 ? v : undefined;
      const soft = limit(body?.soft_limit);
      const hard = limit(body?.hard_limit);
      if (soft === undefined || hard === undefined)
        throw badRequest('Invalid budget', 'Limits are whole cents or null.');
      project.soft_limit = soft;
      project.hard_limit = hard;
      sendData(c.res, project);
    }),
    route('GET', '/orgs/:acct/distributions', (c) => {
      sendPage(c.res, c.url, state.distributions, DISTRIBUTION_PAGE, 'distributions');
    }),
    route('POST', '/orgs/:acct/distributions', async (c) => {
      const body = await readJson(c.req);
      if (typeof body?.name !== 'string' || body.name.trim() === '' || !Array.isArray(body.chids)) {
        throw badRequest(
          'Invalid distribution',
          'A distribution needs a name and a list of CHIDs.',
        );
      }
      const models = body.chids.map((chid) => {
        const run = state.runs.find((r) => r.chid === chid && r.snapshots.length > 0 && r.close_ms);
        if (!run) throw badRequest('No completed run', `${chid} has no completed run.`);
        return { chid, run_id: run.run_id };
      });
      const distribution = {
        key: random.hex(24),
        name: body.name.trim(),
        org_id: c.user.account_id,
        project: body.project ?? null,
        creation_date: iso(now()),
        models,
      };
      state.distributions.unshift(distribution);
      sendData(c.res, distribution, 201);
    }),
    route('GET', '/orgs/:acct/users', (c) => {
      const users = state.users
        .filter((u) => u.account_id === c.user.account_id)
        .map(({ id, username, name, email, role }) => ({ id, username, name, email, role }));
      sendData(c.res, { users });
    }),
    route('GET', '/orgs/:acct/load', (c) => {
      const live = state.runs.filter(
        (r) => r.account_id === c.user.account_id && !r.close_ms && r.phase !== 'queued',
      );
      sendData(c.res, { used_cores: live.reduce((sum, r) => sum + r.cores, 0), reserved_cores: 0 });
    }),
    route('GET', '/orgs/:acct/storage', (c) => {
      const total = (key) => state.projects.reduce((sum, p) => sum + (p.storage?.[key] ?? 0), 0);
      sendData(c.res, { standard: total('standard'), archived: total('archived') });
    }),
    route('GET', '/orgs/:acct/billing/rate', (c) => {
      sendData(c.res, state.billingRate);
    }),
    route('GET', '/orgs/:acct/billing/outstanding/total', (c) => {
      const unpaid = state.invoices.filter((i) => !i.paid).reduce((sum, i) => sum + i.total[1], 0);
      sendData(c.res, ['gbp', unpaid]);
    }),
    route('GET', '/orgs/:acct/billing/coupons', (c) => {
      sendData(c.res, state.coupons);
    }),
    route('GET', '/orgs/:acct/invoices', (c) => {
      sendData(c.res, state.invoices);
    }),
    ...billingRoutes({ route, state }),
    route('PUT', '/orgs/:acct/simulations/:chid/title', async (c) => {
      const chid = decodeURIComponent(c.params.chid);
      const title = (await readBody(c.req)).toString('utf8');
      const own = state.runs.filter((r) => r.chid === chid && r.account_id === c.user.account_id);
      if (own.length === 0)
        throw notFound('UnknownNotFound', 'No such simulation', `There is no simulation ${chid}.`);
      // Changed runs are listed again by a sync from their update time.
      const t = now();
      for (const run of own) Object.assign(run, { title, update_ms: t });
      sendData(c.res, { chid, title });
    }),
    route('GET', '/orgs/:acct/workspaces', (c) => {
      sendData(c.res, state.workspaces);
    }),
    route('POST', '/orgs/:acct/workspaces', async (c) => {
      // The body is the new workspace's name as plain text.
      const name = (await readBody(c.req)).toString('utf8').trim();
      if (name === '') throw badRequest('Invalid workspace', 'A workspace needs a name.');
      const workspace = { id: randomUUID(), name, projects: [], simulations: [] };
      state.workspaces.push(workspace);
      sendData(c.res, workspace, 201);
    }),
    route('GET', '/orgs/:acct/workspaces/:id', (c) => {
      const own = state.runs.filter((r) => r.account_id === c.user.account_id);
      sendData(c.res, workspaceDetails(findWorkspace(decodeURIComponent(c.params.id)), own));
    }),
    route('PUT', '/orgs/:acct/workspaces/:id/name', async (c) => {
      const workspace = findWorkspace(decodeURIComponent(c.params.id));
      const name = (await readBody(c.req)).toString('utf8').trim();
      if (name === '') throw badRequest('Invalid name', 'A workspace needs a name.');
      workspace.name = name;
      sendData(c.res, workspace);
    }),
    route('DELETE', '/orgs/:acct/workspaces/:id', (c) => {
      const workspace = findWorkspace(decodeURIComponent(c.params.id));
      state.workspaces = state.workspaces.filter((w) => w !== workspace);
      sendData(c.res, { deleted: workspace.id });
    }),
    route('PUT', '/orgs/:acct/workspaces/:id/projects/:number', (c) =>
      setWorkspaceProject(c, true),
    ),
    route('DELETE', '/orgs/:acct/workspaces/:id/projects/:number', (c) =>
      setWorkspaceProject(c, false),
    ),
    route('PUT', '/orgs/:acct/workspaces/:id/simulations/:chid', (c) =>
      setWorkspaceSimulation(c, true),
    ),
    route('DELETE', '/orgs/:acct/workspaces/:id/simulations/:chid', (c) =>
      setWorkspaceSimulation(c, false),
    ),
    route('GET', '/runs/:id', (c) => {
      const run = findRun(c.user, c.params.id);
      if (hostileDownload(run) === 'silentLookup') {
        stalled.add(c.res);
        c.res.on('close', () => stalled.delete(c.res));
        return;
      }
      sendData(c.res, runEntry(run, now()));
    }),
    ...lifecycle.routes,
    route('GET', '/runs/:id/progress', (c) =>
      sendData(c.res, presence(findRun(c.user, c.params.id), now())),
    ),
    ...runFileRoutes({ route, state, findRun, now, random }),
    ...projectMergeRoutes({ route, state, findProject, now }),
    route('GET', '/runs/:id/snapshots/latest/id', (c) => {
      const run = findRun(c.user, c.params.id);
      sendData(c.res, run.snapshots.at(-1)?.id ?? null);
    }),
    route('GET', '/runs/:id/snapshots/:snap', (c) => {
      const run = findRun(c.user, c.params.id);
      const snapshot = findSnapshot(run, c.params.snap);
      const kind = hostileDownload(run);
      if (kind === 'endless') return sendEndlessSnapshot(c.res);
      if (kind === 'errorFlood') return sendErrorFlood(c.res);
      if (kind === 'manyEntries') {
        manyEntries ??= manyEntriesArchive(run, snapshot);
        return sendSnapshot(c.req, c.res, manyEntries);
      }
      sendSnapshot(c.req, c.res, snapshots.archive(run, snapshot));
    }),
    route('GET', '/runs/:id/snapshots/:snap/contents', (c) => {
      const run = findRun(c.user, c.params.id);
      const files = snapshots.files(run, findSnapshot(run, c.params.snap));
      sendData(c.res, { files: files.map((f) => ({ path: f.path, size: f.data.length })) });
    }),
    route('GET', '/runs/:id/snapshots/:snap/contents/(?<file>.+)', (c) => {
      const run = findRun(c.user, c.params.id);
      const path = decodeURIComponent(c.params.file);
      const file = snapshots
        .files(run, findSnapshot(run, c.params.snap))
        .find((f) => f.path === path);
      if (!file) throw notFound('NoFile', 'No such file', `The snapshot has no file ${path}.`);
      send(c.res, 200, file.data, { 'Content-Type': 'application/octet-stream' });
    }),
    route('GET', '/runs/:id/log/(?<kind>mem|cpu|disk)', (c) =>
      sendData(c.res, logSeries(findRun(c.user, c.params.id), c.params.kind)),
    ),
    route('GET', '/runs/:id/data', (c) => {
      const run = findRun(c.user, c.params.id);
      const q = c.url.searchParams;
      if (!q.get('phase') || !q.get('csvtype') || !q.get('value'))
        throw badRequest('phase, csvtype and value are needed');
      if (q.get('csvtype') !== 'hrr')
        throw notFound('NoFile', 'No such data', `No ${q.get('csvtype')} data.`);
      sendData(c.res, hrrSeries(run, q.get('value')));
    }),
    route('GET', '/runs/:id/data/run', (c) =>
      sendData(c.res, runData(findRun(c.user, c.params.id))),
    ),
    route('PUT', '/runs/:id/(?<action>stop|kill|deprecate)', (c) => {
      const run = findRun(c.user, c.params.id);
      const t = now();
      if (c.params.action === 'deprecate') {
        run.deprecated_ms = t;
      } else {
        if (run.close_ms)
          throw new HttpError(409, 'Other', 'Run closed', `Run ${run.run_id} has ended already.`);
        const progress = liveProgress(run, t);
        run.last_sim = progress.last_sim ?? 0;
        run.last_wall_ms = progress.last_wall_ms ?? t;
        run.close_ms = t;
        const killed = c.params.action === 'kill';
        run.phase = killed || !run.started_ms ? 'killed' : 'storing';
        if (killed) run.events.push({ event: 'killed', time: iso(t) });
        run.events.push({ event: 'stopped', time: iso(t) });
      }
      run.update_ms = t;
      sendText(c.res, 200, 'ok');
    }),
    route('PUT', '/runs/:id/project', async (c) => {
      const run = findRun(c.user, c.params.id);
      const project = findProject((await readBody(c.req)).toString('utf8').trim());
      run.project_id = project.id;
      run.project_number = project.number;
      run.update_ms = now();
      sendText(c.res, 200, 'ok');
    }),
  ];

  function errorDocument409(chid) {
    return {
      errors: [
        {
          id: randomUUID(),
          status: '409',
          code: 'ModelAlreadyRunning',
          title: 'Model already running',
          detail: `${chid} is already running.`,
        },
      ],
    };
  }

  async function setWorkspaceProject(c, included) {
    const workspace = findWorkspace(decodeURIComponent(c.params.id));
    const number = decodeURIComponent(c.params.number);
    findProject(number);
    workspace.projects = workspace.projects.filter((p) => p !== number);
    if (included) workspace.projects.push(number);
    sendData(c.res, workspace);
  }

  async function setWorkspaceSimulation(c, included) {
    const workspace = findWorkspace(decodeURIComponent(c.params.id));
    const chid = decodeURIComponent(c.params.chid);
    // A PUT's body is the membership as plain text: include or exclude.
    const membership = (await readBody(c.req)).toString('utf8');
    if (included && membership !== 'include' && membership !== 'exclude')
      throw badRequest('Invalid membership', 'A membership is include or exclude.');
    workspace.simulations = workspace.simulations.filter((s) => s.chid !== chid);
    if (included) workspace.simulations.push({ membership, chid });
    sendData(c.res, workspace);
  }

  async function login3(req, res) {
    const form = await readForm(req);
    const user = userByName(form.get('accountid') ?? '', form.get('username') ?? '');
    if (!user || user.password !== form.get('password')) {
      throw new HttpError(
        401,
        'NotAuthorized',
        'Authorisation failed',
        'Unknown account, user name or password.',
      );
    }
    sendJson(res, 200, { jwt: issueToken(user) });
  }

  async function loginPage(req, res, url) {
    if (req.method === 'GET') {
      const redirectUri = url.searchParams.get('redirect_uri') ?? '';
      if (!isLoopbackRedirect(redirectUri))
        return sendHtml(res, 400, errorPage('The sign-in request has no valid redirect address.'));
      return sendHtml(
        res,
        200,
        loginForm({ redirectUri, state: url.searchParams.get('state') ?? '' }),
      );
    }
    const form = await readForm(req);
    const redirectUri = form.get('redirect_uri') ?? '';
    const signInState = form.get('state') ?? '';
    if (!isLoopbackRedirect(redirectUri))
      return sendHtml(res, 400, errorPage('The sign-in request has no valid redirect address.'));
    const accountId = form.get('account_id') ?? '';
    const username = form.get('username') ?? '';
    const user = userByName(accountId, username);
    if (!user || user.password !== form.get('password')) {
      return sendHtml(
        res,
        200,
        loginForm({
          redirectUri,
          state: signInState,
          accountId,
          username,
          error: 'The account id, user name or password is wrong.',
        }),
      );
    }
    log(`browser sign-in of ${user.username}`);
    sendHtml(res, 200, postBackPage({ redirectUri, state: signInState, token: issueToken(user) }));
  }

  // The exchange of a Microsoft ID token for a service token. The fake's
  // "Microsoft" tokens are minted by its identity platform (identity.mjs)
  // and at /testing/ms-id-token.
  async function idTokenExchange(req, res) {
    const form = await readForm(req);
    const verified = tokens.verify(form.get('id_token') ?? '');
    const user = verified.claims?.ms && state.users.find((u) => u.email === verified.claims.email);
    if (!user)
      throw new HttpError(401, 'NotAuthorized', 'Not authorised', 'The ID token is not valid.');
    sendJson(res, 200, { jwt: issueToken(user) });
  }

  async function handle(req, res) {
    const url = new URL(req.url, 'http://127.0.0.1');
    options.onRequest?.(req, url);
    if (cors(req, res)) return;
    const path = url.pathname;
    if (path === '/' && req.method === 'GET') {
      return sendJson(res, 200, {
        version: state.serverVersion,
        min_client_version: state.minClientVersion,
      });
    }
    if (path === '/v3/login3' && req.method === 'POST') return login3(req, res);
    if (path === '/login' && (req.method === 'GET' || req.method === 'POST'))
      return loginPage(req, res, url);
    if (path === '/v5/auth/client/callback' && req.method === 'POST')
      return idTokenExchange(req, res);
    if (await releasePackages.handle(req, res, url)) return;
    if (
      state.hostile &&
      (await hostilePage({ req, res, url, state, origin: `http://${req.headers.host}` }))
    )
      return;
    if (path.startsWith('/testing/')) return testingControl(req, res, url);
    if (await consoleSessionRoutes({ req, res, path, state, userByName, issueToken, log })) return;
    if (sharePage({ req, res, path, state })) return;
    if (billingProviderPage({ req, res, path, state })) return;
    const release = /^\/client\/releases\/([^/]+)\/([^/]+)\/([^/]+)$/.exec(path);
    if (release && req.method === 'GET') return releaseCheck(req, res, release);
    if (path.startsWith('/v5/')) {
      const apiPath = path.slice(3);
      const candidates = apiRoutes.filter((r) => r.regex.test(apiPath));
      if (candidates.length === 0)
        throw notFound('UnknownNotFound', 'Not found', `No endpoint ${apiPath}.`);
      const match = candidates.find((r) => r.method === req.method);
      if (!match)
        throw new HttpError(
          405,
          'UnknownWebError',
          'Method not allowed',
          `${req.method} ${apiPath}`,
        );
      const user = authenticate(req);
      const params = match.regex.exec(apiPath).groups ?? {};
      // Everything below /orgs/{acct} belongs to the signed-in organisation.
      if (params.acct !== undefined) orgOf(user, params.acct);
      return match.handler({ req, res, url, user, params });
    }
    throw notFound('UnknownNotFound', 'Not found', `No page ${path}.`);
  }

  // The updater's release endpoint: no update (204) unless a test has set a
  // release document. Each check is remembered with its account header.
  function releaseCheck(req, res, [, target, arch, version]) {
    state.updateChecks.push({
      target,
      arch,
      version,
      account: req.headers['x-vaskor-account'] ?? null,
    });
    if (!state.release) return send(res, 204, '');
    sendJson(res, 200, state.release);
  }

  async function testingControl(req, res, url) {
    if (url.pathname.startsWith('/testing/runs/')) return lifecycle.control(req, res, url);
    if (url.pathname === '/testing/release' && req.method === 'POST') {
      const body = await readJson(req);
      state.release = body && typeof body.version === 'string' ? body : null;
      return sendJson(res, 200, { release: state.release });
    }
    if (url.pathname === '/testing/faults' && req.method === 'POST') {
      const body = await readJson(req);
      faults.cutSnapshotAfterBytes = Number.isInteger(body?.cutSnapshotAfterBytes)
        ? body.cutSnapshotAfterBytes
        : null;
      faults.awayAfterSnapshotBytes = Number.isInteger(body?.awayAfterSnapshotBytes)
        ? body.awayAfterSnapshotBytes
        : null;
      // A hostile service's answer only.
      faults.snapshotIgnoresRange = state.hostile && body?.snapshotIgnoresRange === true;
      faults.endlessMe = state.hostile && body?.endlessMe === true;
      faults.silentMe = state.hostile && body?.silentMe === true;
      const listing = body?.listing;
      faults.listing =
        ['runs', 'project_details', 'distributions'].includes(listing?.list) &&
        ['cut', 'malformed', 'error', 'stall'].includes(listing?.kind)
          ? { list: listing.list, kind: listing.kind, page: Number(listing.page) || 1, seen: 0 }
          : null;
      return sendJson(res, 200, faults);
    }
    if (url.pathname === '/testing/hostile-download' && req.method === 'POST' && state.hostile) {
      const body = await readJson(req);
      if (body?.kind !== null && !HOSTILE_DOWNLOADS.includes(body?.kind))
        throw badRequest('Invalid kind', `kind is null or one of ${HOSTILE_DOWNLOADS.join(', ')}.`);
      if (body.kind !== null && typeof body.runId !== 'string')
        throw badRequest('Invalid run', 'runId names the run whose download misbehaves.');
      if (state.hostileDownload?.runId !== body.runId) manyEntries = null;
      state.hostileDownload = body.kind === null ? null : { runId: body.runId, kind: body.kind };
      return sendJson(res, 200, { hostileDownload: state.hostileDownload });
    }
    if (url.pathname === '/testing/snapshot-speed' && req.method === 'POST') {
      const speed = (await readJson(req))?.bytesPerSecond;
      if (typeof speed !== 'number' || !(speed >= 0))
        throw badRequest('Invalid speed', 'bytesPerSecond is a number of at least 0.');
      snapshotBytesPerSecond = speed;
      return sendJson(res, 200, { bytesPerSecond: speed });
    }
    if (url.pathname === '/testing/ms-id-token' && req.method === 'GET') {
      const user = state.users.find((u) => u.username === url.searchParams.get('username'));
      if (!user) throw notFound('UnknownNotFound', 'No such user');
      return sendJson(res, 200, { id_token: microsoftIdToken(tokens, user) });
    }
    throw notFound();
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((error) => {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      if (error instanceof HttpError) return sendError(res, error);
      console.error(error);
      sendError(
        res,
        new HttpError(500, 'UnknownStdError', 'Internal error', String(error?.message ?? error)),
      );
    });
  });

  const endStalled = () => {
    for (const res of stalled) res.destroy();
    releasePackages.close();
  };
  const outage = outageControl(server, { endStalled });

  return { server, state, tokens, faults, issueToken, endStalled, outage };
}

// Starts the service on 127.0.0.1; port 0 lets the system choose.
export function startFakeService(options = {}) {
  const service = createFakeService(options);
  return new Promise((resolve, reject) => {
    service.server.once('error', reject);
    service.server.listen(options.port ?? 0, '127.0.0.1', () => {
      const { port } = service.server.address();
      resolve({
        ...service,
        port,
        origin: `http://127.0.0.1:${port}`,
        close: () =>
          new Promise((done) => {
            service.server.close(() => done());
            service.endStalled();
          }),
      });
    });
  });
}
