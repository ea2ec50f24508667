// A workspace's details as GET /orgs/{acct}/workspaces/{id} answers them:
// the projects taken in whole, the CHIDs included and excluded one by one,
// and the simulations that result, each with the project of its newest run.
// The stored workspace keeps `projects` and `simulations` entries of
// {chid, membership} ("include" when absent).
export function workspaceDetails(workspace, runs) {
  const newest = new Map();
  for (const run of runs) {
    const held = newest.get(run.chid);
    if (!held || run.open_ms > held.open_ms) newest.set(run.chid, run);
  }
  const excluded = workspace.simulations
    .filter((s) => s.membership === 'exclude')
    .map((s) => s.chid);
  const included = workspace.simulations
    .filter((s) => s.membership !== 'exclude')
    .map((s) => s.chid);
  const members = new Set(included);
  for (const run of newest.values()) {
    if (workspace.projects.includes(run.project_number) && !excluded.includes(run.chid))
      members.add(run.chid);
  }
  const simulations = [...members].sort().map((chid) => ({
    chid,
    project_number: newest.get(chid)?.project_number ?? null,
  }));
  return {
    id: workspace.id,
    name: workspace.name,
    project_numbers: [...workspace.projects],
    included_chids: included,
    excluded_chids: excluded,
    simulations,
  };
}
