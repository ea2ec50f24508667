// What the project and workspace routes show: the simulation workspace of a
// project, or a workspace's view around the simulation workspace of its
// simulations.
import { useMemo } from 'react';
import type { ProjectRecord } from '../../core/projectRecord';
import type { RunRecord } from '../../core/runRecord';
import type { LifecycleStage } from '../lifecycle/buildTimeline';
import { SimulationWorkspace } from '../pages/simulations/SimulationWorkspace';
import type { SimulationScope } from '../pages/simulations/simulationData';
import { WorkspaceView } from '../pages/workspaces/WorkspaceView';

export interface SimulationsAreaProps {
  lifecycleStages: LifecycleStage[];
  target: { kind: 'project' | 'workspace'; id: string };
  projects: ProjectRecord[];
  runs: RunRecord[];
}

export function SimulationsArea({ lifecycleStages, target, projects, runs }: SimulationsAreaProps) {
  const projectScope = useMemo<SimulationScope>(
    () => ({ kind: 'project', projectId: target.id }),
    [target.id],
  );
  if (target.kind === 'project') {
    return (
      <SimulationWorkspace
        lifecycleStages={lifecycleStages}
        scope={projectScope}
        projects={projects}
        runs={runs}
      />
    );
  }
  return (
    <WorkspaceView
      key={target.id}
      workspaceId={target.id}
      projects={projects}
      runs={runs}
      renderSimulations={({ workspaceId, chids, onRemoveFromWorkspace }) => (
        <SimulationWorkspace
          lifecycleStages={lifecycleStages}
          scope={{ kind: 'workspace', workspaceId, chids }}
          projects={projects}
          runs={runs}
          onRemoveFromWorkspace={onRemoveFromWorkspace}
        />
      )}
    />
  );
}
