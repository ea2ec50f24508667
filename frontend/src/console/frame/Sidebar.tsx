// The console's sidebar: logo, page entries, quick actions and the account
// menu. Wide windows remember whether it is collapsed; on narrow windows it
// is collapsed and opens as an overlay until the next navigation.
import { useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import type { ConsoleUser } from '../data/AuthProvider';
import { useDesktopAdapter } from '../kit/desktopAdapterContext';
import { hoverStyle } from '../kit/hoverStyle';
import { Icon, type IconDrawing } from '../kit/Icon';
import { ProductLogo } from '../kit/ProductLogo';
import { radius } from '../kit/radius';
import { useIsNarrow } from '../kit/useIsNarrow';
import { AccountMenu } from './AccountMenu';
import { readSidebarCollapsed, writeSidebarCollapsed } from './layoutKeys';
import { isQuickActionActive, quickActions } from './quickActions';
import { hoverItemBackground, SidebarItem } from './SidebarItem';
import { isSidebarItemActive, sidebarItems, type SidebarItemId } from './sidebarItems';

export const collapsedSidebarWidth = 56;

const itemIcons: Record<SidebarItemId, IconDrawing> = {
  dashboard: 'dashboard',
  projects: 'projects',
  workspace: 'simulations',
  distributions: 'distributions',
  storage: 'storage',
  local: 'localModels',
  billing: 'billing',
  users: 'users',
  settings: 'settings',
};

function ToggleButton({ collapse, onClick }: { collapse: boolean; onClick: () => void }) {
  const label = collapse ? 'Collapse sidebar' : 'Expand sidebar';
  const look = hoverStyle(
    { bg: hoverItemBackground },
    {
      display: 'inline-flex',
      alignItems: 'center',
      justifyContent: 'center',
      width: 26,
      height: 26,
      border: 'none',
      borderRadius: radius.control,
      background: 'transparent',
      color: 'var(--on-fill)',
      opacity: 0.8,
      cursor: 'pointer',
      fontSize: 15,
    },
  );
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      className={look.className}
      style={look.style}
    >
      <Icon drawing={collapse ? 'chevronLeft' : 'chevronRight'} />
    </button>
  );
}

export interface SidebarProps {
  user: ConsoleUser;
  width?: number;
}

export function Sidebar({ user, width = 240 }: SidebarProps) {
  const narrow = useIsNarrow();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const desktop = useDesktopAdapter();
  const [storedCollapsed, setStoredCollapsed] = useState(readSidebarCollapsed);
  // On a narrow window: the path on which the user opened the overlay.
  const [expandedOn, setExpandedOn] = useState<string | undefined>(undefined);
  const overlay = narrow && expandedOn === pathname;
  const collapsed = narrow ? !overlay : storedCollapsed;

  const setCollapsed = (collapse: boolean) => {
    if (narrow) {
      setExpandedOn(collapse ? undefined : pathname);
      return;
    }
    setStoredCollapsed(collapse);
    writeSidebarCollapsed(collapse);
  };

  const content: ReactNode = (
    <>
      <div
        style={{
          display: 'flex',
          flexDirection: collapsed ? 'column' : 'row',
          alignItems: 'center',
          gap: collapsed ? 8 : 10,
          padding: collapsed ? '14px 0 10px' : '14px 12px 10px 16px',
        }}
      >
        <ProductLogo size={26} />
        {collapsed ? null : (
          <span
            style={{
              flex: 1,
              fontFamily: 'var(--font-serif)',
              fontSize: 15,
              letterSpacing: '-0.01em',
            }}
          >
            Vaskor
          </span>
        )}
        <ToggleButton collapse={!collapsed} onClick={() => setCollapsed(!collapsed)} />
      </div>
      {/* the entries scroll on their own in a short window, between the logo
          and the account menu, which stay in sight */}
      <div className="sidebar-entries">
        <nav
          aria-label="Pages"
          style={{ display: 'flex', flexDirection: 'column', gap: 2, padding: '6px 8px' }}
        >
          {sidebarItems
            .filter((item) => !item.desktopOnly || desktop !== null)
            .map((item) => (
              <SidebarItem
                key={item.id}
                to={item.to}
                label={item.label}
                icon={itemIcons[item.id]}
                active={isSidebarItemActive(item, pathname)}
                collapsed={collapsed}
              />
            ))}
        </nav>
        <nav
          aria-label="Quick actions"
          style={{ display: 'flex', flexDirection: 'column', gap: 2, padding: '10px 8px' }}
        >
          {collapsed ? null : (
            <div
              style={{
                padding: '4px 12px 6px',
                fontFamily: 'var(--font-mono)',
                fontSize: 10,
                letterSpacing: '0.1em',
                textTransform: 'uppercase',
                // as faint as small text on the sidebar may be and still be read
                opacity: 0.7,
              }}
            >
              Quick actions
            </div>
          )}
          {quickActions.map((action) => (
            <SidebarItem
              key={action.to}
              to={action.to}
              label={action.label}
              icon={action.icon}
              active={isQuickActionActive(action, pathname)}
              collapsed={collapsed}
            />
          ))}
        </nav>
      </div>
      <div style={{ padding: 8, borderTop: '1px solid rgba(255, 255, 255, 0.1)' }}>
        <AccountMenu user={user} navigate={navigate} collapsed={collapsed} />
      </div>
    </>
  );

  const panel = (panelWidth: number, extra: object = {}) => (
    <aside
      className="sidebar"
      aria-label="Sidebar"
      style={{
        width: panelWidth,
        flexShrink: 0,
        display: 'flex',
        flexDirection: 'column',
        height: '100%',
        background: 'var(--sidebar-bg)',
        color: 'var(--on-fill)',
        transition: 'width 0.18s var(--ease)',
        ...extra,
      }}
    >
      {content}
    </aside>
  );

  if (overlay) {
    return (
      <>
        <div style={{ width: collapsedSidebarWidth, flexShrink: 0 }} />
        <div
          data-testid="sidebar-overlay"
          onClick={() => setCollapsed(true)}
          style={{ position: 'fixed', inset: 0, background: 'var(--overlay)', zIndex: 40 }}
        />
        {panel(width, { position: 'fixed', left: 0, top: 0, bottom: 0, zIndex: 41 })}
      </>
    );
  }
  return panel(collapsed ? collapsedSidebarWidth : width);
}
