// The console's route table. A page is added by writing it and giving it
// its entry here.
import type { ReactNode } from 'react';
import { Route, Routes, useParams } from 'react-router';
import type { ProjectRecord } from '../../core/projectRecord';
import type { RunRecord } from '../../core/runRecord';
import type { ConsoleUser } from '../data/AuthProvider';
import { BillingPage } from '../pages/billing/BillingPage';
import { DashboardPage } from '../pages/dashboard/DashboardPage';
import { DistributionsPage } from '../pages/distributions/DistributionsPage';
import { NewDistributionPage } from '../pages/distributions/NewDistributionPage';
import { LocalModelsPage } from '../pages/local/LocalModelsPage';
import { NewSimulationPage } from '../pages/newSimulation/NewSimulationPage';
import { NewProjectPage } from '../pages/projects/NewProjectPage';
import { ProjectDetailPage } from '../pages/projects/ProjectDetailPage';
import { ProjectsPage } from '../pages/projects/ProjectsPage';
import { SettingsPage } from '../pages/settings/SettingsPage';
import { StoragePage } from '../pages/storage/StoragePage';
import { UsersPage } from '../pages/users/UsersPage';
import { lifecycleStages } from '../lifecycle/buildTimeline';
import { Redirect } from '../kit/useRedirect';
import { AuthGate } from './AuthGate';
import { SimulationsArea } from './SimulationsArea';
import { WorkspaceLanding } from './WorkspaceLanding';
import type { WorkspaceTab } from './workspaceTabList';

// What the frame hands to the pages.
export interface ConsoleRouteContext {
  user: ConsoleUser | null;
  runs: RunRecord[];
  projects: ProjectRecord[];
  // The open tabs whose project or workspace exists.
  existingTabs: WorkspaceTab[];
  // Whether the projects, the workspaces and the tabs have all loaded.
  tabsReady: boolean;
}

export interface ConsoleRoute {
  path: string;
  render: (context: ConsoleRouteContext) => ReactNode;
}

function redirect(to: string): () => ReactNode {
  return () => <Redirect to={to} />;
}

// A project route without a simulation: the project's live view, or the
// first cached project's when the id is unknown.
function ProjectLanding({ projects }: { projects: ProjectRecord[] }) {
  const { projectId } = useParams();
  const project = projects.find((p) => p.id === projectId) ?? projects[0];
  if (project === undefined) return null;
  return <Redirect to={`/workspace/${project.id}/live`} />;
}

// The simulations of the project or workspace the route names.
function SimulationsRoute({
  kind,
  projects,
  runs,
}: {
  kind: 'project' | 'workspace';
  projects: ProjectRecord[];
  runs: RunRecord[];
}) {
  const { projectId, workspaceId } = useParams();
  const id = (kind === 'project' ? projectId : workspaceId) ?? '';
  return (
    <SimulationsArea
      lifecycleStages={lifecycleStages}
      target={{ kind, id }}
      projects={projects}
      runs={runs}
    />
  );
}

function WorkspaceViewLanding() {
  const { workspaceId } = useParams();
  return <Redirect to={`/workspaces/${workspaceId}/live`} />;
}

export const consoleRoutes: ConsoleRoute[] = [
  { path: '/', render: redirect('/workspace') },
  { path: '/dashboard', render: () => <DashboardPage /> },
  {
    path: '/workspace',
    render: ({ existingTabs, tabsReady }) => (
      <WorkspaceLanding tabs={existingTabs} loaded={tabsReady} />
    ),
  },
  {
    path: '/workspace/:projectId',
    render: ({ projects }) => <ProjectLanding projects={projects} />,
  },
  {
    path: '/workspace/:projectId/:simId',
    render: ({ projects, runs }) => (
      <SimulationsRoute kind="project" projects={projects} runs={runs} />
    ),
  },
  { path: '/workspaces/:workspaceId', render: () => <WorkspaceViewLanding /> },
  {
    path: '/workspaces/:workspaceId/:simId',
    render: ({ projects, runs }) => (
      <SimulationsRoute kind="workspace" projects={projects} runs={runs} />
    ),
  },
  { path: '/projects', render: () => <ProjectsPage /> },
  { path: '/projects/new', render: () => <NewProjectPage /> },
  { path: '/projects/:name', render: () => <ProjectDetailPage /> },
  { path: '/simulations/new', render: ({ runs }) => <NewSimulationPage runs={runs} /> },
  { path: '/simulations', render: redirect('/workspace') },
  { path: '/lifecycle', render: redirect('/workspace') },
  { path: '/analysis', render: redirect('/workspace') },
  { path: '/distributions', render: () => <DistributionsPage /> },
  { path: '/distributions/new', render: () => <NewDistributionPage /> },
  { path: '/storage', render: () => <StoragePage /> },
  { path: '/billing', render: () => <BillingPage /> },
  { path: '/users', render: () => <UsersPage /> },
  { path: '/settings', render: () => <SettingsPage /> },
  {
    path: '/local',
    render: ({ runs, projects }) => <LocalModelsPage runs={runs} projects={projects} />,
  },
  { path: '*', render: redirect('/workspace') },
];

export function ConsoleRoutes({ context }: { context: ConsoleRouteContext }) {
  return (
    <Routes>
      <Route element={<AuthGate />}>
        {consoleRoutes.map((route) => (
          <Route
            key={route.path}
            path={route.path}
            element={
              // Names the entry that matched, for the route tests.
              <div data-route={route.path} style={{ display: 'contents' }}>
                {route.render(context)}
              </div>
            }
          />
        ))}
      </Route>
    </Routes>
  );
}

// The part of a path that decides whether the page container plays its
// opening animation again.
export function pageSection(path: string): string {
  const segments = path.split('/').filter((s) => s !== '');
  if (segments.length === 0) return 'simulations';
  if (segments[0] === 'workspace' || segments[0] === 'workspaces') return 'simulations';
  return segments.length > 1 ? `${segments[0]}/item` : segments[0];
}
