// The simulations area without a chosen tab: go to the tab shown last, else
// to the first open tab; with none open, say how to open one.
import { useState } from 'react';
import { Redirect } from '../kit/useRedirect';
import { readLastWorkspace } from './layoutKeys';
import { sameTab, tabPath, type WorkspaceTab } from './workspaceTabList';

export interface WorkspaceLandingProps {
  // The open tabs whose project or workspace exists.
  tabs: WorkspaceTab[];
  // Whether the projects, the workspaces and the tabs have all loaded.
  loaded: boolean;
}

export function WorkspaceLanding({ tabs, loaded }: WorkspaceLandingProps) {
  const [last] = useState(readLastWorkspace);
  if (!loaded) return null;
  if (tabs.length > 0) {
    const target = tabs.find((tab) => sameTab(tab, last)) ?? tabs[0];
    return <Redirect to={tabPath(target)} />;
  }
  return (
    <div className="page-gutter" style={{ padding: '64px 32px', textAlign: 'center' }}>
      <h2
        style={{
          fontFamily: 'var(--font-serif)',
          fontWeight: 400,
          fontSize: 22,
          color: 'var(--ink)',
        }}
      >
        No workspaces or projects open
      </h2>
      <p style={{ marginTop: 6, color: 'var(--ink-mute)' }}>Open one with + above.</p>
    </div>
  );
}
