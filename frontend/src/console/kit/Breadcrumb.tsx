// The link back to the parent page, above a page title.
import { Link } from 'react-router';
import { hoverStyle } from './hoverStyle';
import { Icon } from './Icon';

export interface BreadcrumbProps {
  label: string;
  to: string;
}

export function Breadcrumb({ label, to }: BreadcrumbProps) {
  const hover = hoverStyle(
    { color: 'var(--ink)' },
    {
      display: 'inline-flex',
      alignItems: 'center',
      gap: 4,
      marginBottom: 6,
      fontFamily: 'var(--font-sans)',
      fontSize: 12,
      fontWeight: 500,
      color: 'var(--ink-mute)',
      textDecoration: 'none',
    },
  );
  return (
    <Link to={to} className={hover.className} style={hover.style}>
      {label}
      <Icon drawing="chevronRight" />
    </Link>
  );
}
