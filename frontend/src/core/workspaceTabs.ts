// The service answers the open workspace tabs either as a list of tabs or, in
// its older form, as a list of project ids.

export interface WorkspaceTab {
  kind: string;
  id: string;
}

export interface WorkspaceTabsAnswer {
  tabs?: WorkspaceTab[] | null;
  project_ids?: string[] | null;
}

export function normaliseWorkspaceTabs(answer: WorkspaceTabsAnswer): WorkspaceTab[] {
  if (answer.tabs !== undefined && answer.tabs !== null) return answer.tabs;
  return (answer.project_ids ?? []).map((id) => ({ kind: 'project', id }));
}
