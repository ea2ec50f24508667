// The head of a console page: breadcrumb, title, subtitle and the page's
// actions at the right.
import type { ReactNode } from 'react';

export interface PageHeaderProps {
  title: ReactNode;
  subtitle?: ReactNode;
  breadcrumb?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

export function PageHeader({ title, subtitle, breadcrumb, actions, children }: PageHeaderProps) {
  return (
    <header
      className="page-header"
      style={{
        padding: '20px 32px 0',
        display: 'flex',
        alignItems: 'flex-end',
        justifyContent: 'space-between',
        flexWrap: 'wrap',
        gap: 12,
      }}
    >
      <div style={{ minWidth: 0 }}>
        {breadcrumb}
        <h1
          style={{
            fontFamily: 'var(--font-serif)',
            fontWeight: 400,
            fontSize: 24,
            letterSpacing: '-0.01em',
            lineHeight: 1.25,
            color: 'var(--ink)',
          }}
        >
          {title}
        </h1>
        {subtitle !== undefined && (
          <div style={{ fontSize: 13, color: 'var(--ink-mute)', marginTop: 2 }}>{subtitle}</div>
        )}
        {children}
      </div>
      {actions !== undefined && (
        <div
          className="page-header-actions"
          style={{ display: 'flex', alignItems: 'center', gap: 10 }}
        >
          {actions}
        </div>
      )}
    </header>
  );
}
