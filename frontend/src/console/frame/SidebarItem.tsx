// One link of the sidebar: icon and label, or the icon alone with the label
// as its tooltip when the sidebar is collapsed.
import { Link } from 'react-router';
import { hoverStyle } from '../kit/hoverStyle';
import { Icon, type IconDrawing } from '../kit/Icon';
import { radius } from '../kit/radius';

export interface SidebarItemProps {
  to: string;
  label: string;
  icon: IconDrawing;
  active: boolean;
  collapsed: boolean;
}

export const activeItemBackground = 'rgba(255, 255, 255, 0.14)';
export const hoverItemBackground = 'rgba(255, 255, 255, 0.07)';

export function SidebarItem({ to, label, icon, active, collapsed }: SidebarItemProps) {
  const look = hoverStyle(active ? null : { bg: hoverItemBackground }, {
    display: 'flex',
    alignItems: 'center',
    justifyContent: collapsed ? 'center' : 'flex-start',
    gap: 10,
    height: 34,
    padding: collapsed ? 0 : '0 12px',
    borderRadius: radius.control,
    color: 'var(--on-fill)',
    opacity: active ? 1 : 0.82,
    background: active ? activeItemBackground : 'transparent',
    fontWeight: active ? 600 : 400,
    fontSize: 13.5,
    textDecoration: 'none',
    whiteSpace: 'nowrap',
    overflow: 'hidden',
  });
  return (
    <Link
      to={to}
      title={collapsed ? label : undefined}
      aria-label={collapsed ? label : undefined}
      aria-current={active ? 'page' : undefined}
      className={look.className}
      style={look.style}
    >
      <Icon drawing={icon} style={{ fontSize: 17 }} />
      {collapsed ? null : <span>{label}</span>}
    </Link>
  );
}
