// The console's frame: sidebar, tab strip, the routed page and the status
// bar, with the state they share.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { matchPath, useLocation, useNavigate } from 'react-router';
import type { CurrencyTotal } from '../../core/apiClient';
import { useTooltipsCloseOnPress } from '../../core/pressedTooltips';
import { resourcesInUse } from '../../core/resourcesInUse';
import { useAuth } from '../data/AuthProvider';
import { billingRateOrLastKnown, outstandingOrLastKnown } from '../data/lastKnown';
import { useProjects } from '../data/useProjects';
import { createWorkspace, useWorkspaces } from '../data/workspaces';
import { useBlockFileDrops } from '../kit/useBlockFileDrops';
import { SignInPage } from '../pages/signIn/SignInPage';
import { SignUpPage } from '../pages/signUp/SignUpPage';
import { writeLastWorkspace } from './layoutKeys';
import { ConsoleRoutes, pageSection } from './routes';
import { ServiceReachNotice } from './ServiceReachNotice';
import { Sidebar } from './Sidebar';
import { StatusBar } from './StatusBar';
import type { MoneyCents } from './statusTexts';
import { TabStrip } from './TabStrip';
import { syncRunsAndProjects } from '../data/syncAll';
import { useCachedRuns } from '../data/useCachedRuns';
import { useWorkspaceTabs } from './useWorkspaceTabs';
import {
  closeTab,
  openTab,
  reorderTabs,
  sameTab,
  tabKey,
  tabPath,
  type WorkspaceTab,
} from './workspaceTabList';

interface BillingRate {
  instant?: { per_hour?: MoneyCents | null } | null;
}

// The tab that the path shows, if any.
export function currentTab(path: string): WorkspaceTab | undefined {
  for (const pattern of ['/workspace/:id', '/workspace/:id/:simId']) {
    const id = matchPath(pattern, path)?.params.id;
    if (id !== undefined) return { kind: 'project', id };
  }
  for (const pattern of ['/workspaces/:id', '/workspaces/:id/:simId']) {
    const id = matchPath(pattern, path)?.params.id;
    if (id !== undefined) return { kind: 'workspace', id };
  }
  return undefined;
}

// Read again each time the service tells who the user is (`told`).
function useBilling(userId: string | undefined, told: unknown) {
  const { api } = useAuth();
  const [billing, setBilling] = useState<{
    userId: string;
    spendRate?: MoneyCents;
    outstanding?: CurrencyTotal;
  }>();

  useEffect(() => {
    if (userId === undefined) return;
    let live = true;
    setBilling({ userId });
    billingRateOrLastKnown<BillingRate>(api).then(
      (rate) => {
        const perHour = rate?.instant?.per_hour ?? undefined;
        if (live && perHour !== undefined)
          setBilling((was) => ({ ...was, userId, spendRate: perHour }));
      },
      (error: unknown) => console.warn('could not read the billing rate', error),
    );
    outstandingOrLastKnown(api).then(
      (outstanding) => {
        if (live) setBilling((was) => ({ ...was, userId, outstanding }));
      },
      (error: unknown) => console.warn('could not read the outstanding total', error),
    );
    return () => {
      live = false;
    };
  }, [api, userId, told]);

  return billing?.userId === userId ? billing : undefined;
}

export function ConsoleApp() {
  useBlockFileDrops();
  useTooltipsCloseOnPress();
  const { user, api } = useAuth();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const userId = user?.id;
  const accountId = user?.org?.account_id;

  const { runs, syncedAt } = useCachedRuns(accountId);
  const { projects, loaded: projectsLoaded } = useProjects();
  // Each time the service tells who the user is (at the start, and once it
  // answers again after it could not be reached), the user's lists are read;
  // the tabs and the workspaces show what the account's cache kept until then.
  const { workspaces, loaded: workspacesLoaded } = useWorkspaces(api, userId, user, accountId);
  const { tabs, loaded: tabsLoaded, setTabs } = useWorkspaceTabs(api, userId, user, accountId);
  const billing = useBilling(userId, user);

  const resources = useMemo(() => resourcesInUse(runs), [runs]);

  const exists = useCallback(
    (tab: WorkspaceTab) =>
      tab.kind === 'workspace'
        ? workspaces.some((w) => w.id === tab.id)
        : projects.some((p) => p.id === tab.id),
    [projects, workspaces],
  );
  const existingTabs = useMemo(() => tabs.filter(exists), [tabs, exists]);

  // The path last shown in each tab, for the page's life.
  const rememberedPaths = useRef(new Map<string, string>());
  const shown = useMemo(() => currentTab(pathname), [pathname]);
  useEffect(() => {
    if (shown === undefined) return;
    rememberedPaths.current.set(tabKey(shown), pathname);
    writeLastWorkspace(shown);
  }, [shown, pathname]);

  // A tab shown by the route but not open yet joins the tabs once they are
  // loaded: once per tab shown, so that a tab closed while its route is still
  // on screen (the navigation away follows) does not come back.
  const ensuredTab = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (!tabsLoaded) {
      ensuredTab.current = undefined;
      return;
    }
    if (shown === undefined || !exists(shown) || ensuredTab.current === tabKey(shown)) return;
    ensuredTab.current = tabKey(shown);
    if (!tabs.some((t) => sameTab(t, shown))) setTabs([...tabs, shown]);
  }, [tabsLoaded, shown, exists, tabs, setTabs]);

  const selectTab = useCallback(
    (tab: WorkspaceTab) => {
      writeLastWorkspace(tab);
      navigate(rememberedPaths.current.get(tabKey(tab)) ?? tabPath(tab));
    },
    [navigate],
  );

  const onOpen = (tab: WorkspaceTab) => {
    setTabs(openTab(tabs, tab));
    selectTab(tab);
  };
  const onClose = (tab: WorkspaceTab) => {
    const result = closeTab(tabs, tab, shown, exists);
    setTabs(result.tabs);
    rememberedPaths.current.delete(tabKey(tab));
    if (!result.selectionChanged) return;
    if (result.select !== undefined) selectTab(result.select);
    else navigate('/workspace');
  };
  const onReorder = (dragged: WorkspaceTab, target: WorkspaceTab) =>
    setTabs(reorderTabs(tabs, dragged, target));
  const onCreateWorkspace = async (name: string) => {
    const created = await createWorkspace(api, name);
    const tab: WorkspaceTab = { kind: 'workspace', id: created.id };
    setTabs(openTab(tabs, tab));
    selectTab(tab);
  };

  const onSync = useCallback((hard: boolean) => syncRunsAndProjects(api, hard), [api]);

  if (pathname === '/login') return <SignInPage />;
  if (pathname === '/signup') return <SignUpPage />;

  const context = {
    user,
    runs,
    projects,
    existingTabs,
    tabsReady: projectsLoaded && workspacesLoaded && tabsLoaded,
  };
  return (
    <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
      <div style={{ display: 'flex', flex: 1, minHeight: 0 }}>
        {user !== null ? <Sidebar user={user} /> : null}
        <main style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
          <ServiceReachNotice />
          {pathname.startsWith('/workspace') ? (
            <TabStrip
              projects={projects}
              workspaces={workspaces}
              tabs={tabs}
              selected={shown}
              onSelect={selectTab}
              onOpen={onOpen}
              onClose={onClose}
              onReorder={onReorder}
              onCreateWorkspace={onCreateWorkspace}
            />
          ) : null}
          <div
            key={pageSection(pathname)}
            className="page"
            style={{ flex: 1, minHeight: 0, overflow: 'auto' }}
          >
            <ConsoleRoutes context={context} />
          </div>
        </main>
      </div>
      <StatusBar
        resources={resources}
        syncedAt={syncedAt}
        onSync={onSync}
        spendRate={billing?.spendRate}
        outstanding={billing?.outstanding}
      />
    </div>
  );
}
