// The seeded organisation: users, projects with budgets, simulations with
// runs in every phase, their events, logs and snapshots, distributions and
// workspaces. Times are placed relative to the moment the service starts.
import { seededRandom, ulid } from './random.mjs';

const HOUR = 3600 * 1000;
const DAY = 24 * HOUR;

export const PHASES = [
  'queued',
  'starting',
  'running',
  'storing',
  'stored',
  'archived',
  'failed',
  'killed',
  'deprecated',
];

const SIMULATIONS = [
  ['atrium_smoke_fill', 'Atrium smoke filling, design fire 5 MW'],
  ['carpark_level2', 'Car park level 2, two-car fire'],
  ['warehouse_rack_fire', 'High-bay warehouse rack storage'],
  ['office_floor3_sprinkler', 'Office floor 3 with sprinkler activation'],
  ['tunnel_portal_a', 'Road tunnel portal A, HGV fire'],
  ['mall_food_court', 'Shopping mall food court'],
  ['hospital_ward_b', 'Hospital ward B compartment'],
  ['stairwell_press', 'Stairwell pressurisation check'],
  ['lecture_theatre', 'Lecture theatre tenability'],
  ['plant_room_fire', 'Basement plant room'],
  ['hotel_corridor_7', 'Hotel corridor level 7'],
  ['data_hall_2', 'Data hall 2 with hot aisle containment'],
  ['railway_concourse', 'Railway concourse, retail unit fire'],
  ['school_sports_hall', 'School sports hall'],
];

const PROJECTS = [
  ['10042', 'Mt Lofty Bushfire Study', 250000, 400000],
  ['10057', 'Harbour Quarter Mixed Use', 120000, null],
  ['10063', 'Northern Line Stations', null, null],
  ['10071', 'Riverside Hospital Extension', 80000, 100000],
  ['10088', 'Logistics Park Unit 4', 60000, 90000],
];

function pad2(n) {
  return String(n).padStart(2, '0');
}

const MONTHS = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

// FDS writes "March 20, 2024  11:53:22" (day padded with a space).
function fdsDate(ms) {
  const d = new Date(ms);
  const day = String(d.getUTCDate()).padStart(2, ' ');
  return `${MONTHS[d.getUTCMonth()]} ${day}, ${d.getUTCFullYear()}  ${pad2(d.getUTCHours())}:${pad2(
    d.getUTCMinutes(),
  )}:${pad2(d.getUTCSeconds())}`;
}

export function iso(ms) {
  return ms === undefined || ms === null ? null : new Date(ms).toISOString();
}

// 16 hexadecimal digits; a value whose top 16 bits are 0x1111 would be
// written in the older "sir-" form, so such values are not drawn.
export function runIdText(random) {
  for (;;) {
    const hex = random.hex(16);
    if (!hex.startsWith('1111')) return `vkr-${hex}`;
  }
}

export function seedOrganisation({
  now = Date.now(),
  password = 'vaskor-demo',
  seed = 20261213,
  runCount,
} = {}) {
  const random = seededRandom(seed);
  const org = { account_id: '40718825', name: 'Harrow & Brandt Fire Engineering' };
  const otherOrg = { account_id: '55501234', name: 'Elsewhere Consulting' };

  const users = [
    ['alice', 'Alice Harrow', 'alice.harrow@harrow-brandt.example', 'admin'],
    ['bob', 'Bob Brandt', 'bob.brandt@harrow-brandt.example', 'engineer'],
    ['chen', 'Chen Wei', 'chen.wei@harrow-brandt.example', 'engineer'],
  ].map(([username, name, email, role]) => ({
    id: random.uuid(),
    username,
    name,
    email,
    role,
    password,
    account_id: org.account_id,
  }));
  const outsider = {
    id: random.uuid(),
    username: 'olga',
    name: 'Olga Other',
    email: 'olga@elsewhere.example',
    role: 'admin',
    password,
    account_id: otherOrg.account_id,
  };

  const keyPairs = [
    {
      username: 'alice',
      idKey: Buffer.from(`vaskor-key-${random.hex(8)}`).toString('base64'),
      secretKey: Buffer.from(random.hex(32), 'hex').toString('base64'),
    },
  ];

  const projects = PROJECTS.map(([number, title, soft, hard], i) => ({
    id: random.uuid(),
    number,
    title,
    creation_date: iso(now - (200 - i * 30) * DAY),
    soft_limit: soft,
    hard_limit: hard,
    spend: null,
    storage: null,
  }));

  const runs = [];
  let index = 0;
  for (const [chid, title] of SIMULATIONS) {
    const runCount = 2 + (index % 4) + (index % 3 === 0 ? 2 : 0);
    for (let r = 0; r < runCount; r++) {
      const newest = r === runCount - 1;
      // The newest run of the first simulations covers every phase once;
      // older runs are finished.
      const phase =
        newest && index < PHASES.length
          ? PHASES[index]
          : random.pick(['stored', 'stored', 'archived', 'failed']);
      runs.push(
        makeRun({
          random,
          now,
          org,
          users,
          projects,
          chid,
          title,
          phase,
          age: (runCount - r) * 2.5 + index * 0.3,
        }),
      );
    }
    index++;
  }
  // The size knob: older finished runs up to `runCount` runs in all, a few
  // per simulation, opened a month and more before now.
  for (let i = runs.length; i < (runCount ?? 0); i++) {
    const [chid, title] = SIMULATIONS[i % SIMULATIONS.length];
    const series = Math.floor(i / (SIMULATIONS.length * 4));
    runs.push(
      makeRun({
        random,
        now,
        org,
        users,
        projects,
        chid: `${chid}_s${series}`,
        title: `${title}, series ${series}`,
        phase: random.pick(['stored', 'stored', 'archived', 'failed', 'killed']),
        age: 30 + i * 0.1,
      }),
    );
  }
  runs.sort((a, b) => b.open_ms - a.open_ms);
  // One large stored run: its snapshot takes many reads to transfer.
  const big = runs.find((run) => run.phase === 'stored');
  big.largeFileBytes = 12 * 1024 * 1024;

  for (const project of projects) {
    const own = runs.filter((run) => run.project_number === project.number);
    const cents = own.reduce((sum, run) => sum + run.cost_cents, 0);
    project.spend = ['Gbp', cents];
    project.storage = {
      standard: own.length * 1_200_000_000,
      archived: own.filter((r) => r.archived_ms).length * 900_000_000,
    };
  }

  const completed = runs.filter((run) => run.snapshots.length > 0 && run.close_ms);
  const distributions = [];
  for (let i = 0; i < 23; i++) {
    const chosen = [completed[i % completed.length], completed[(i * 7 + 3) % completed.length]];
    distributions.push({
      key: random.hex(24),
      name: `Review set ${i + 1}`,
      org_id: org.account_id,
      project: i % 3 === 0 ? null : projects[i % projects.length].number,
      creation_date: i === 5 ? null : iso(now - (i + 1) * 3 * DAY),
      models: chosen.map((run) => ({ chid: run.chid, run_id: run.run_id })),
    });
  }

  const workspaces = [
    {
      id: random.uuid(),
      name: 'Tenability reviews',
      projects: [projects[0].number, projects[3].number],
      simulations: [{ chid: 'hospital_ward_b' }, { chid: 'lecture_theatre' }],
    },
    { id: random.uuid(), name: 'Transport', projects: [projects[2].number], simulations: [] },
  ];

  const invoices = [0, 1, 2, 3].map((i) => ({
    id: `in_${random.hex(12)}`,
    number: `VSK-${2026}-${String(101 + i).padStart(4, '0')}`,
    created: iso(now - (i + 1) * 30 * DAY),
    total: ['Gbp', 18000 + i * 4525],
    paid: i > 0,
  }));

  return {
    org,
    otherOrg,
    users: [...users, outsider],
    keyPairs,
    projects,
    runs,
    distributions,
    workspaces,
    workspaceTabs: new Map(users.map((u) => [u.id, { project_ids: [projects[0].id] }])),
    invoices,
    coupons: ['gbp', 2500],
    billingRate: { instant: { per_hour: ['Gbp', 1840] }, per_core_hour: ['Gbp', 46] },
    msProfile: { enabled: false },
    logos: { light_url: null, dark_url: null },
    serverVersion: '5.14.2',
    minClientVersion: '0.12.0',
    startedAt: now,
  };
}

function makeRun({ random, now, org, users, projects, chid, title, phase, age }) {
  const cores = random.pick([4, 8, 8, 16, 16, 32]);
  const user = random.pick(users);
  const project = random.pick(projects);
  const endTime = random.pick([300, 600, 900, 1200, 1800]);
  const run = {
    run_id: runIdText(random),
    chid,
    title,
    account_id: org.account_id,
    phase,
    username: user.username,
    project_id: project.id,
    project_number: project.number,
    cores,
    fds_version: random.pick(['6.8.0', '6.9.1', '6.9.1', '6.10.1']),
    end_time: endTime,
    // simulated seconds per wall-clock second while running
    speed: random.pick([0.05, 0.1, 0.2]),
    cost_cents: 0,
    events: [],
    snapshots: [],
    location: { Hetzner: `10.20.${random.int(0, 255)}.${random.int(1, 254)}` },
  };
  // How far the simulation got, and how long that took.
  const fraction = phase === 'failed' ? 0.2 + random.next() * 0.5 : phase === 'killed' ? 0.3 : 1;
  const wallMs = ((endTime * fraction) / run.speed) * 1000;
  const preparation = 200 * 1000; // created to started
  // Live phases sit just before now; finished ones `age` days back.
  const openedAgo = {
    queued: 20 * 60 * 1000,
    starting: 6 * 60 * 1000,
    running: 90 * 60 * 1000,
    storing: preparation + wallMs + 4 * 60 * 1000,
  }[phase];
  run.open_ms =
    openedAgo !== undefined ? now - openedAgo : now - age * DAY - random.int(0, 12) * HOUR;
  const at = (offset) => run.open_ms + offset;
  const event = (name, time) => run.events.push({ event: name, time: iso(time) });
  event('created', at(0));
  event('input_uploaded', at(40 * 1000));
  event('pre_processed', at(130 * 1000));
  event('queued', at(140 * 1000));
  if (phase === 'queued' || phase === 'starting') return finish(run, now, random);

  run.started_ms = at(preparation);
  event('started', run.started_ms);
  if (phase === 'running') {
    // About 40 % done now, reaching the end a couple of hours later.
    run.speed = (endTime * 0.4) / ((now - run.started_ms) / 1000);
    run.snapshots.push(snapshot(run, run.started_ms + 30 * 60 * 1000, random));
    return finish(run, now, random);
  }
  run.last_sim = endTime * fraction;
  run.last_wall_ms = run.started_ms + wallMs;
  run.close_ms = run.last_wall_ms + 5000;
  // A killed run says so in its events; FDS that stopped with an error (its
  // log ends with the error) leaves no results to store.
  if (phase === 'killed') event('killed', run.close_ms);
  event('stopped', run.close_ms);
  if (phase === 'killed' || phase === 'failed') return finish(run, now, random);
  event('storage_started', run.close_ms + 20 * 1000);
  if (phase === 'storing') return finish(run, now, random);
  const stored = run.close_ms + 5 * 60 * 1000;
  event('storage_ended', stored);
  run.snapshots.push(snapshot(run, stored, random));
  if (phase === 'archived') {
    run.archived_ms = Math.min(stored + 40 * DAY, stored + (now - stored) / 2);
    event('archive', run.archived_ms);
  }
  if (phase === 'deprecated') run.deprecated_ms = Math.min(stored + 2 * DAY, now - HOUR);
  return finish(run, now, random);
}

function snapshot(run, timeMs, random) {
  return { id: `snap_${ulid(Math.floor(timeMs), random)}`, time_ms: timeMs };
}

function finish(run, now, random) {
  run.update_ms = Math.min(now, Math.max(...run.events.map((e) => Date.parse(e.time))));
  const hours = run.last_wall_ms && run.started_ms ? (run.last_wall_ms - run.started_ms) / HOUR : 0;
  run.cost_cents = Math.round(hours * run.cores * 46) + random.int(0, 99);
  return run;
}

// Progress of a running run at `now`: it advances while the service runs.
export function liveProgress(run, now) {
  if (run.phase !== 'running') {
    return { last_sim: run.last_sim, last_wall_ms: run.last_wall_ms };
  }
  const seconds = (now - run.started_ms) / 1000;
  const last_sim = Math.min(run.end_time * 0.97, Math.round(seconds * run.speed * 100) / 100);
  return { last_sim, last_wall_ms: Math.min(now, run.started_ms + (last_sim / run.speed) * 1000) };
}

// When what the service answers about a run last changed: a running run's
// progress moves on its own, and its update time with it.
export function updateMs(run, now) {
  const { last_wall_ms } = liveProgress(run, now);
  return Math.max(run.update_ms, last_wall_ms ?? run.update_ms);
}

function withProgress(run, now) {
  const { last_sim, last_wall_ms } = liveProgress(run, now);
  return {
    present: true,
    sim: { start_time: 0, end_time: run.end_time, last_time: last_sim },
    wall: { start_time: iso(run.started_ms), last_time: iso(last_wall_ms) },
  };
}

const absent = { present: false };

export function presence(run, now) {
  switch (run.phase) {
    case 'queued':
      return { running: absent, stored: absent };
    case 'starting':
      return { running: { present: true }, stored: absent };
    case 'running':
      return { running: withProgress(run, now), stored: absent };
    case 'storing':
      return { running: withProgress(run, now), stored: { present: true } };
    case 'killed':
    case 'failed':
      return { running: absent, stored: absent };
    default:
      return { running: absent, stored: withProgress(run, now) };
  }
}

// The service's RunEntryPublic for a run.
export function runEntry(run, now) {
  const { running, stored } = presence(run, now);
  return {
    run_id: run.run_id,
    sim_id: { account_id: run.account_id, chid: run.chid },
    open_time: iso(run.open_ms),
    close_time: iso(run.close_ms),
    update_time: iso(updateMs(run, now)),
    archived: iso(run.archived_ms),
    username: run.username,
    project_id: run.project_id,
    project_number: run.project_number,
    location: run.location,
    open: !run.close_ms,
    version: 3,
    manual_upload: false,
    running,
    stored,
    no_archive: false,
    deprecated: iso(run.deprecated_ms),
    run_params: {
      instance_type: `Cores${run.cores}`,
      model: 'fds',
      fds_version: run.fds_version,
      core_count: run.cores,
      mem_gb: run.cores * 4,
      n_processes: run.cores,
      n_threads: 1,
    },
    cost: ['Gbp', run.cost_cents],
    title: run.title,
  };
}

// FDS output (.out) text of a run up to its last progress.
export function outFileText(run, now) {
  const { last_sim, last_wall_ms } = liveProgress(run, now);
  const lines = [
    '',
    ' Fire Dynamics Simulator',
    '',
    ` Current Date     : ${fdsDate(run.started_ms ?? run.open_ms)}`,
    ` Revision         : FDS-${run.fds_version}`,
    ` MPI Enabled;    Number of MPI Processes:  ${run.cores}`,
    '',
    ` Job TITLE        : ${run.title}`,
    ` Job ID string    : ${run.chid}`,
    '',
    ' Miscellaneous Parameters',
    '',
    '   Simulation Start Time (s)                0.000',
    `   Simulation End Time (s)                ${run.end_time.toFixed(3)}`,
    '',
  ];
  if (run.started_ms !== undefined && last_sim > 0) {
    const steps = Math.max(2, Math.min(400, Math.round(last_sim)));
    for (let i = 1; i <= steps; i++) {
      const sim = (last_sim * i) / steps;
      const wall = run.started_ms + ((last_wall_ms - run.started_ms) * i) / steps;
      lines.push(` Time Step ${String(i * 10).padStart(7)}   ${fdsDate(wall)}`);
      lines.push(
        `   Step Size:    ${(last_sim / steps / 10).toExponential(3).toUpperCase()} s, Total Time:  ${sim.toFixed(2).padStart(10)} s`,
      );
    }
  }
  if (run.phase !== 'running' && run.phase !== 'failed' && run.close_ms)
    lines.push('', 'STOP: FDS completed successfully (CHID: ' + run.chid + ')');
  return lines.join('\n') + '\n';
}

export function inputFileText(run) {
  if (run.inputText !== undefined) return run.inputText;
  return [
    `&HEAD CHID='${run.chid}', TITLE='${run.title}' /`,
    `&TIME T_END=${run.end_time}. /`,
    `&MESH IJK=64,64,32, XB=0.0,12.8,0.0,12.8,0.0,6.4, MPI_PROCESS=0 /`,
    `&MESH IJK=64,64,32, XB=12.8,25.6,0.0,12.8,0.0,6.4, MPI_PROCESS=1 /`,
    `&REAC FUEL='POLYURETHANE', SOOT_YIELD=0.1 /`,
    `&SURF ID='FIRE', HRRPUA=1000. /`,
    `&VENT XB=5.0,7.0,5.0,7.0,0.0,0.0, SURF_ID='FIRE' /`,
    `&TAIL /`,
    '',
  ].join('\n');
}

export function hrrCsvText(run, now) {
  const { last_sim } = liveProgress(run, now);
  const rows = [
    's,kW,kW,kW,kW,kW,kW,kW,kg/s',
    'Time,HRR,Q_RADI,Q_CONV,Q_COND,Q_DIFF,Q_PRES,Q_PART,MLR_FUEL',
  ];
  for (let t = 0; t <= (last_sim ?? 0); t += Math.max(1, Math.round(run.end_time / 120))) {
    const hrr = Math.min(5000, 0.0117 * t * t);
    rows.push(
      [t, hrr, -0.3 * hrr, -0.6 * hrr, -0.05 * hrr, 0, 0, 0, hrr / 25000]
        .map((v) => Number(v).toExponential(7))
        .join(','),
    );
  }
  return rows.join('\n') + '\n';
}
