// A titled card whose body scrolls.
import type { CSSProperties, ReactNode } from 'react';
import { radius } from './radius';

export interface PanelProps {
  title: ReactNode;
  meta?: ReactNode;
  children?: ReactNode;
  padded?: boolean;
  // a card standing on its own on a page, with the page's margins around it
  pageCard?: boolean;
  // a class of the page's own, for its narrow-window rules
  className?: string;
  style?: CSSProperties;
}

export function Panel({
  title,
  meta,
  children,
  padded = false,
  pageCard = false,
  className,
  style,
}: PanelProps) {
  const classes = [pageCard ? 'page-card' : '', className ?? ''].filter((c) => c !== '');
  return (
    <section
      className={classes.length > 0 ? classes.join(' ') : undefined}
      style={{
        display: 'flex',
        flexDirection: 'column',
        minHeight: 0,
        background: 'var(--paper)',
        border: '1px solid var(--rule)',
        borderRadius: radius.container,
        ...style,
      }}
    >
      <div
        className={pageCard ? 'page-card-title' : undefined}
        style={{
          display: 'flex',
          alignItems: 'baseline',
          justifyContent: 'space-between',
          gap: 12,
          padding: '14px 20px',
          borderBottom: '1px solid var(--rule-soft)',
        }}
      >
        <h2
          style={{
            fontFamily: 'var(--font-serif)',
            fontWeight: 500,
            fontSize: 18,
            letterSpacing: '-0.01em',
            color: 'var(--ink)',
          }}
        >
          {title}
        </h2>
        {meta !== undefined && (
          <div style={{ fontFamily: 'var(--font-mono)', fontSize: 12, color: 'var(--ink-mute)' }}>
            {meta}
          </div>
        )}
      </div>
      <div style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: padded ? '16px 20px' : 0 }}>
        {children}
      </div>
    </section>
  );
}
