// A card of an organisation page: a title, an optional figure beside it
// (a count) and its rows.
import type { ReactNode } from 'react';
import { Panel } from './Panel';

export interface InfoCardProps {
  title: string;
  meta?: ReactNode;
  children?: ReactNode;
}

export function InfoCard({ title, meta, children }: InfoCardProps) {
  return (
    <Panel title={title} meta={meta} style={{ marginBottom: 20 }}>
      {children}
    </Panel>
  );
}
