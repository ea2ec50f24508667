import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeRunService, wireProject, wireRun } from '../../../tests/support/fakeRunService';
import type { WorkspaceTab } from '../../core/workspaceTabs';
import { AuthProvider } from '../data/AuthProvider';
import { notifyRunsChanged, storeRuns, writeRunsLastSync, writeRunsSyncedAt } from '../data/cache';
import { saveSignedInUser } from '../data/savedUser';
import { consoleSiteUrl } from '../data/serviceAddresses';
import { ConsoleApp } from './ConsoleApp';
import { lastWorkspaceKey } from './layoutKeys';
import { signInRefusedText } from '../pages/signIn/SignInPage';
import { reachRetryMs } from '../../core/reachRetry';
import { unreachableNotice } from '../../core/serviceReach';

// Rendering the frame with its providers is slow on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
const failure = (status: number) =>
  json({ errors: [{ status: String(status), code: 'UnknownStdError', title: 'Failed' }] }, status);

const p = (id: string): WorkspaceTab => ({ kind: 'project', id });
const w = (id: string): WorkspaceTab => ({ kind: 'workspace', id });

interface Options {
  tabs?: WorkspaceTab[];
  tabsFail?: boolean;
  meFails?: boolean;
}

// The service as the frame uses it: the signed-in user, its tabs (whose saves
// are recorded), workspaces, bills, runs and projects.
function consoleService({ tabs = [p('p1')], tabsFail = false, meFails = false }: Options = {}) {
  const service = new FakeRunService();
  service.pageSize = 50;
  service.projects = [
    wireProject('p1', '10042', 'Mt Lofty'),
    wireProject('p2', '10043', null),
    wireProject('p3', '10044', 'Harbour'),
    wireProject('abc', '10045', 'Depot'),
  ];
  service.addRun('r1', Date.now() - 5 * 60000);
  service.addRun('r2', Date.now() - 9 * 60000, { close_time: new Date().toISOString() });
  const saved: WorkspaceTab[][] = [];
  const answer = globalThis.fetch;
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init: RequestInit = {}) => {
    if (String(input).endsWith('/me/workspace_tabs') && init.method === 'PUT') {
      const body = JSON.parse(String(init.body)) as { tabs: WorkspaceTab[] };
      saved.push(body.tabs);
      return Promise.resolve(json({ data: body }));
    }
    return answer(input, init);
  });
  const acct = service.accountId;
  service.intercept = ({ path, method }) => {
    if (path === '/me')
      return meFails
        ? failure(401)
        : json({
            data: {
              id: 'u1',
              name: 'Alice Harrow',
              email: 'alice@example.com',
              org: { account_id: acct, name: 'Harrow & Brandt' },
            },
          });
    if (path === '/me/workspace_tabs' && method === 'GET')
      return tabsFail ? failure(500) : json({ data: { tabs } });
    if (path === `/orgs/${acct}/workspaces`)
      return json({ data: [{ id: 'w1', name: 'Tenability reviews' }] });
    if (path === `/orgs/${acct}/billing/rate`)
      return json({ data: { instant: { per_hour: ['Gbp', 1840] } } });
    if (path === `/orgs/${acct}/billing/outstanding/total`) return json({ data: ['gbp', 4200] });
    return undefined;
  };
  return { service, saved };
}

function Where() {
  const { pathname, search } = useLocation();
  return <output data-testid="where">{pathname + search}</output>;
}

function renderConsole(path: string, service: FakeRunService, accountId?: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <AuthProvider api={service.api} accountId={accountId}>
        <ConsoleApp />
        <Where />
      </AuthProvider>
    </MemoryRouter>,
  );
}

const where = () => screen.getByTestId('where').textContent;
const heading = () => screen.queryByRole('heading', { level: 1 })?.textContent;
const tabNames = () =>
  within(screen.getByRole('tablist'))
    .queryAllByRole('tab')
    .map((tab) => tab.title);

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('console routes', () => {
  // A simulations view of a project or a workspace, on whichever simulation
  // its page goes on to show.
  const inProject = (id: string) => new RegExp(`^/workspace/${id}/[^/]+$`);
  const inWorkspace = (id: string) => new RegExp(`^/workspaces/${id}/[^/]+$`);
  const simulations = '/workspace/:projectId/:simId';

  it.each([
    ['/', inProject('p1'), simulations],
    ['/workspace', inProject('p1'), simulations],
    ['/workspace/p2', inProject('p2'), simulations],
    // the first cached project, in the store's key order
    ['/workspace/unknown', inProject('abc'), simulations],
    ['/workspace/p3/run-7', inProject('p3'), simulations],
    ['/workspaces/w1', inWorkspace('w1'), '/workspaces/:workspaceId/:simId'],
    ['/workspaces/w1/run-7', inWorkspace('w1'), '/workspaces/:workspaceId/:simId'],
    ['/dashboard', /^\/dashboard$/, '/dashboard'],
    ['/projects', /^\/projects$/, '/projects'],
    ['/projects/new', /^\/projects\/new$/, '/projects/new'],
    ['/projects/10042', /^\/projects\/10042$/, '/projects/:name'],
    ['/simulations/new', /^\/simulations\/new$/, '/simulations/new'],
    ['/simulations', inProject('p1'), simulations],
    ['/lifecycle', inProject('p1'), simulations],
    ['/analysis', inProject('p1'), simulations],
    ['/distributions', /^\/distributions$/, '/distributions'],
    ['/distributions/new', /^\/distributions\/new$/, '/distributions/new'],
    ['/storage', /^\/storage$/, '/storage'],
    ['/billing', /^\/billing$/, '/billing'],
    ['/users', /^\/users$/, '/users'],
    ['/settings', /^\/settings$/, '/settings'],
    // Only the desktop program has local models.
    ['/local', inProject('p1'), simulations],
    ['/no/such/page', inProject('p1'), simulations],
  ])('%s ends on %s, shown by the entry %s', async (path, finalPath, entry) => {
    const { service } = consoleService();
    renderConsole(path, service);
    await waitFor(() => expect(where()).toMatch(finalPath));
    await waitFor(() =>
      expect(document.querySelector<HTMLElement>('[data-route]')?.dataset.route).toBe(entry),
    );
    expect(screen.getByRole('complementary', { name: 'Sidebar' })).toBeTruthy();
  });

  it.each([
    ['/login', 'Sign in'],
    ['/signup', 'Create an account'],
  ])('%s shows its page without the frame', async (path, title) => {
    const { service } = consoleService();
    renderConsole(path, service);
    await waitFor(() => expect(heading()).toBe(title));
    expect(screen.queryByRole('complementary', { name: 'Sidebar' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Sync now' })).toBeNull();
  });

  it('sends a user whose record cannot be read to the sign-in page with the way back', async () => {
    const { service } = consoleService({ meFails: true });
    renderConsole('/distributions/new?runs=r1,r2', service);
    await waitFor(() =>
      expect(where()).toBe(
        `/login?redirect_to=${encodeURIComponent(`${consoleSiteUrl()}/distributions/new?runs=r1,r2`)}`,
      ),
    );
    expect(heading()).toBe('Sign in');
    // No account had signed in: nothing to say about one.
    expect(screen.queryByText(signInRefusedText)).toBeNull();
  });

  it('says why it asks a signed-in account whose sign-in the service refuses to sign in again', async () => {
    const { service } = consoleService({ meFails: true });
    renderConsole('/dashboard', service, service.accountId);
    await screen.findByText(signInRefusedText);
    expect(heading()).toBe('Sign in');
  });

  it('shows the landing text when no tab is open', async () => {
    const { service } = consoleService({ tabs: [] });
    renderConsole('/workspace', service);
    await screen.findByText('No workspaces or projects open');
    screen.getByText('Open one with + above.');
    expect(where()).toBe('/workspace');
  });

  it('lands on the tab shown last; a stored key without a kind names a project', async () => {
    localStorage.setItem(lastWorkspaceKey, 'abc');
    const { service } = consoleService({ tabs: [p('p1'), p('abc'), w('w1')] });
    renderConsole('/workspace', service);
    await waitFor(() => expect(where()).toBe('/workspace/abc/live'));
    expect(localStorage.getItem(lastWorkspaceKey)).toBe('project:abc');
  });

  it('shows the tab strip under /workspaces and marks no sidebar entry', async () => {
    const { service } = consoleService({ tabs: [w('w1')] });
    renderConsole('/workspaces/w1/live', service);
    await waitFor(() => expect(tabNames()).toEqual(['Workspace: Tenability reviews']));
    const sidebar = screen.getByRole('complementary', { name: 'Sidebar' });
    expect(sidebar.querySelectorAll('[aria-current="page"]')).toHaveLength(0);
    expect(localStorage.getItem(lastWorkspaceKey)).toBe('workspace:w1');
  });
});

describe('tabs', () => {
  it('adds a routed project that is not open once the tabs are loaded, and saves the list', async () => {
    const { service, saved } = consoleService({ tabs: [p('p1')] });
    renderConsole('/workspace/p2/live', service);
    await waitFor(() => expect(saved).toEqual([[p('p1'), p('p2')]]));
    await waitFor(() => expect(tabNames()).toEqual(['10042 Mt Lofty', '10043']));
  });

  it('never saves after a failed load, though the tabs still work on the page', async () => {
    const { service, saved } = consoleService({ tabsFail: true });
    renderConsole('/workspace/p2/live', service);
    await waitFor(() => expect(tabNames()).toEqual(['10043']));
    fireEvent.click(screen.getByRole('button', { name: 'Close 10043' }));
    await waitFor(() => expect(where()).toBe('/workspace'));
    await screen.findByText('No workspaces or projects open');
    expect(saved).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('Failed to load workspace tabs', expect.anything());
  });

  it('closing the selected middle tab selects the one after it; closing the last leaves the landing', async () => {
    const { service, saved } = consoleService({ tabs: [p('p1'), p('p2'), p('p3')] });
    renderConsole('/workspace/p2/run-4', service);
    await waitFor(() => expect(tabNames()).toEqual(['10042 Mt Lofty', '10043', '10044 Harbour']));
    fireEvent.click(screen.getByRole('button', { name: 'Close 10043' }));
    await waitFor(() => expect(where()).toBe('/workspace/p3/live'));
    expect(saved.at(-1)).toEqual([p('p1'), p('p3')]);

    // a tab that is not selected closes without moving
    fireEvent.click(screen.getByRole('button', { name: 'Close 10042 Mt Lofty' }));
    await waitFor(() => expect(saved.at(-1)).toEqual([p('p3')]));
    expect(where()).toBe('/workspace/p3/live');

    fireEvent.click(screen.getByRole('button', { name: 'Close 10044 Harbour' }));
    await screen.findByText('No workspaces or projects open');
    expect(where()).toBe('/workspace');
    expect(saved.at(-1)).toEqual([]);
  });

  it('selecting a tab returns to the path last shown in it', async () => {
    const { service } = consoleService({ tabs: [p('p1'), p('p2')] });
    renderConsole('/workspace/p1/r2', service);
    await waitFor(() => expect(tabNames()).toHaveLength(2));
    fireEvent.click(screen.getByRole('tab', { name: /10043/ }));
    await waitFor(() => expect(where()).toBe('/workspace/p2/live'));
    expect(localStorage.getItem(lastWorkspaceKey)).toBe('project:p2');
    fireEvent.click(screen.getByRole('tab', { name: /10042/ }));
    await waitFor(() => expect(where()).toBe('/workspace/p1/r2'));
  });

  it('dragging a tab onto another reorders and saves', async () => {
    const { service, saved } = consoleService({ tabs: [p('p1'), p('p2'), p('p3')] });
    renderConsole('/workspace/p1/live', service);
    await waitFor(() => expect(tabNames()).toHaveLength(3));
    const [first, , third] = within(screen.getByRole('tablist')).getAllByRole('tab');
    fireEvent.dragStart(first);
    fireEvent.dragOver(third);
    fireEvent.drop(third);
    await waitFor(() => expect(saved.at(-1)).toEqual([p('p2'), p('p3'), p('p1')]));
    expect(tabNames()).toEqual(['10043', '10044 Harbour', '10042 Mt Lofty']);
  });

  it('opens a project from the "+" panel at the end and selects it', async () => {
    const { service, saved } = consoleService({ tabs: [p('p1')] });
    renderConsole('/workspace/p1/live', service);
    await waitFor(() => expect(tabNames()).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'Open a project or workspace' }));
    const panel = screen.getByRole('dialog', { name: 'Open a project or workspace' });
    fireEvent.change(within(panel).getByPlaceholderText('Search projects/workspaces…'), {
      target: { value: 'harb' },
    });
    within(panel).getByText('No workspaces found');
    fireEvent.click(within(panel).getByRole('button', { name: 'Harbour (10044)' }));
    await waitFor(() => expect(where()).toBe('/workspace/p3/live'));
    expect(saved.at(-1)).toEqual([p('p1'), p('p3')]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('workspace page', () => {
  const gone = "This workspace couldn't be loaded. It may have been deleted.";
  const shown = () => document.querySelector('[data-workspace-view]')?.textContent;

  it('says that a workspace the service does not know may have been deleted', async () => {
    // The fake service answers 404 for the workspace, which it does not hold.
    const { service } = consoleService({ tabs: [w('w1')] });
    renderConsole('/workspaces/w1/live', service);
    await waitFor(() => expect(shown()).toBe(gone), { timeout: 10_000 });
  });

  const details = {
    id: 'w1',
    name: 'Tenability reviews',
    project_numbers: [],
    included_chids: ['r1'],
    excluded_chids: [],
    simulations: [{ chid: 'r1', project_number: '10042' }],
  };

  it('keeps showing the workspace read before when the service can no longer be reached', async () => {
    const { service } = consoleService({ tabs: [w('w1')] });
    const answer = service.intercept;
    service.intercept = (request) =>
      request.path === `/orgs/${service.accountId}/workspaces/w1`
        ? json({ data: details })
        : answer(request);
    renderConsole('/workspaces/w1/live', service);
    await waitFor(() => expect(shown()).toContain('Tenability reviews'), { timeout: 10_000 });
    const path = `/orgs/${service.accountId}/workspaces/w1`;
    const reads = () => service.requests.filter((request) => request.path === path).length;
    const before = reads();
    service.intercept = () => Promise.reject(new TypeError('Load failed'));
    await act(async () => notifyRunsChanged());
    await waitFor(() => expect(reads()).toBeGreaterThan(before));
    // The failed read has been handled once the service is known unreachable.
    await waitFor(() => expect(service.api.reach.reach).toBe('unreachable'));
    await act(async () => {});
    expect(shown()).toContain('Tenability reviews');
  });

  it.each([
    ['no answer comes', () => Promise.reject(new TypeError('Load failed'))],
    ['the service fails', () => failure(503)],
  ])(
    'opened while %s, says that Vaskor cannot be reached and shows the workspace once it answers',
    async (_, outage) => {
      const { service } = consoleService({ tabs: [p('p1'), w('w1')] });
      const acct = service.accountId;
      const answer = service.intercept;
      await saveSignedInUser({ id: 'u1', org: { account_id: acct } });
      service.intercept = outage;
      renderConsole('/workspaces/w1/live', service, acct);
      await waitFor(() => expect(shown()).toBe(unreachableNotice), { timeout: 10_000 });
      service.intercept = (request) =>
        request.path === `/orgs/${acct}/workspaces/w1` ? json({ data: details }) : answer(request);
      // The console asks the service again every few seconds; once it
      // answers, the runs are synced and the page reads the workspace again.
      await waitFor(() => expect(shown()).toContain('Tenability reviews'), {
        timeout: reachRetryMs + 10_000,
      });
      expect(shown()).not.toContain(gone);
    },
  );
});

describe('status bar', () => {
  it.each([
    ['no sync is known', undefined, 'Last sync: —'],
    ['an earlier session synced', 2 * 60 * 60000, 'Last sync: 2 hr ago'],
  ])(
    'started while the service cannot be reached where %s, tells that and keeps it through failed syncs',
    async (_, syncedAgo, said) => {
      const { service } = consoleService();
      const acct = service.accountId;
      await saveSignedInUser({ id: 'u1', org: { account_id: acct } });
      // The cache holds a run that changed seconds ago, so its incremental
      // mark is recent whatever the time of the last good sync.
      const changed = Date.now() - 10_000;
      await storeRuns(acct, [wireRun(acct, 'r9', changed)]);
      await writeRunsLastSync(acct, changed);
      if (syncedAgo !== undefined) await writeRunsSyncedAt(acct, Date.now() - syncedAgo);
      service.intercept = () => Promise.reject(new TypeError('Failed to fetch'));
      render(
        <MemoryRouter initialEntries={['/dashboard']}>
          <AuthProvider api={service.api} accountId={acct}>
            <ConsoleApp />
          </AuthProvider>
        </MemoryRouter>,
      );
      const bar = await screen.findByRole('contentinfo');
      const runSyncFailures = () =>
        vi.mocked(console.error).mock.calls.filter((call) => call[0] === 'Failed to sync runs')
          .length;
      await waitFor(() => expect(runSyncFailures()).toBeGreaterThan(0));
      await waitFor(() => expect(bar.textContent).toContain(said));
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sync now' })));
      await waitFor(() => expect(within(bar).getByRole('status').textContent).toBe('Sync failed'));
      expect(runSyncFailures()).toBeGreaterThan(1);
      expect(bar.textContent).toContain(said);
      expect(bar.textContent).not.toContain('just now');
    },
  );

  it('shows the resources of the runs that hold a machine, the spend rate and the outstanding bill', async () => {
    const { service } = consoleService();
    // r1 (8 cores) is still queued and r2 closed: only this one holds a machine.
    service.addRun('r3', Date.now() - 7 * 60000, {
      running: { present: true },
      run_params: {
        instance_type: 'Cores4',
        model: 'fds',
        fds_version: '6.9.1',
        core_count: 4,
        mem_gb: 6,
      },
    });
    renderConsole('/dashboard', service);
    const bar = await screen.findByRole('contentinfo');
    await waitFor(() => expect(bar.textContent).toContain('4 cores'));
    expect(bar.textContent).toContain('6 GiB RAM');
    expect(bar.textContent).toContain('GBP\u00a018.40/hr');
    expect(bar.textContent).toContain('GBP\u00a042.00 outstanding');
    // The newest run changed 5 minutes ago; the sync that read it ran just now.
    await waitFor(() => expect(bar.textContent).toContain('Last sync: just now'));
  });

  it("keeps Sync now's tooltip away from a press until the pointer leaves the button", async () => {
    const { service } = consoleService();
    renderConsole('/dashboard', service);
    const bar = await screen.findByRole('contentinfo');
    await waitFor(() => expect(bar.textContent).toContain('Last sync: just now'));
    const sync = screen.getByRole('button', { name: 'Sync now' });
    fireEvent.pointerDown(sync);
    await act(async () => fireEvent.click(sync));
    expect(sync.hasAttribute('title')).toBe(false);
    await waitFor(() => expect(sync).toHaveProperty('disabled', false));
    expect(sync.hasAttribute('title')).toBe(false);
    fireEvent.pointerLeave(sync);
    expect(sync.title).toBe('Sync now (Shift-click for a full resync)');
  });

  it('Sync now settles when both syncs have, and a failure names its sync', async () => {
    const { service } = consoleService();
    const projects = `/orgs/${service.accountId}/project_details`;
    const runs = `/orgs/${service.accountId}/runs`;
    let held: ((answer: Response) => void) | undefined;
    const intercept = service.intercept;
    renderConsole('/dashboard', service);
    const bar = await screen.findByRole('contentinfo');
    await waitFor(() => expect(bar.textContent).toContain('Last sync: just now'));
    await waitFor(() => expect(service.requests.some((r) => r.path === projects)).toBe(true));
    // The project sync fails at once; the run listing waits.
    service.intercept = (request) => {
      if (request.path === projects) return failure(500);
      if (request.path === runs) return new Promise<Response>((resolve) => (held = resolve));
      return intercept(request);
    };
    const button = screen.getByRole('button', { name: 'Sync now' });
    await act(async () => fireEvent.click(button));
    await waitFor(() => expect(held).toBeDefined());
    await waitFor(() =>
      expect(vi.mocked(console.error).mock.calls.map((call) => call[0])).toContain(
        'Failed to sync projects',
      ),
    );
    expect(button.hasAttribute('disabled')).toBe(true);
    await act(async () => held?.(json({ data: [] })));
    await waitFor(() => expect(button.hasAttribute('disabled')).toBe(false));
    const logged = vi.mocked(console.error).mock.calls.map((call) => call[0]);
    expect(logged).not.toContain('Failed to sync runs');
  });

  it.each([
    ['a click', false, 'from_time'],
    ['a Shift-click', true, null],
  ])(
    '%s syncs the runs (full only on Shift) together with the projects',
    async (_, shiftKey, query) => {
      const { service } = consoleService();
      renderConsole('/dashboard', service);
      const bar = await screen.findByRole('contentinfo');
      await waitFor(() => expect(bar.textContent).toContain('Last sync: just now'));
      await waitFor(() =>
        expect(service.requests.some((r) => r.path.endsWith('/project_details'))).toBe(true),
      );
      const before = service.requests.length;
      await act(async () => {
        fireEvent.click(screen.getByRole('button', { name: 'Sync now' }), { shiftKey });
      });
      await waitFor(() =>
        expect(screen.getByRole('button', { name: 'Sync now' }).hasAttribute('disabled')).toBe(
          false,
        ),
      );
      const started = service.requests.slice(before);
      const listings = started.filter((r) => r.path === `/orgs/${service.accountId}/runs`);
      expect(listings.length).toBeGreaterThan(0);
      expect(listings[0].query.has('from_time')).toBe(query !== null);
      expect(started.some((r) => r.path === `/orgs/${service.accountId}/project_details`)).toBe(
        true,
      );
    },
  );
});
