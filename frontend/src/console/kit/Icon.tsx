// The console's line icons: drawings on a 16-unit grid, stroked in the
// current text colour.
import type { CSSProperties, ReactElement } from 'react';

const drawings = {
  dashboard: (
    <>
      <rect x="2" y="2" width="5" height="6" rx="1" />
      <rect x="9" y="2" width="5" height="3.5" rx="1" />
      <rect x="9" y="7.5" width="5" height="6.5" rx="1" />
      <rect x="2" y="10" width="5" height="4" rx="1" />
    </>
  ),
  projects: (
    <path d="M2 4.5V12.5a1 1 0 0 0 1 1h10a1 1 0 0 0 1-1V6a1 1 0 0 0-1-1H8L6.5 3H3a1 1 0 0 0-1 1.5Z" />
  ),
  simulations: (
    <>
      <path d="M8 14c-2.5 0-4-1.6-4-3.7 0-2.4 2.2-3.3 2.2-6.3 1.9 1.1 2.6 2.6 2.4 4.2.8-.5 1.2-1.3 1.3-2.1 1.3 1.2 2.1 2.6 2.1 4.2C12 12.4 10.5 14 8 14Z" />
      <path d="M8 14c-1 0-1.7-.7-1.7-1.6 0-1 .9-1.5 1.2-2.6.9.6 2.2 1.4 2.2 2.6 0 .9-.7 1.6-1.7 1.6Z" />
    </>
  ),
  distributions: (
    <>
      <circle cx="4" cy="8" r="1.8" />
      <circle cx="12" cy="3.8" r="1.8" />
      <circle cx="12" cy="12.2" r="1.8" />
      <path d="M5.6 7.1 10.4 4.7M5.6 8.9l4.8 2.4" />
    </>
  ),
  storage: (
    <>
      <ellipse cx="8" cy="3.8" rx="5.5" ry="1.8" />
      <path d="M2.5 3.8v8.4c0 1 2.5 1.8 5.5 1.8s5.5-.8 5.5-1.8V3.8" />
      <path d="M2.5 8c0 1 2.5 1.8 5.5 1.8s5.5-.8 5.5-1.8" />
    </>
  ),
  localModels: (
    <>
      <rect x="1.5" y="2.5" width="13" height="8.5" rx="1" />
      <path d="M5.5 14h5M8 11v3" />
      <path d="M8 4.5v4M6.2 6.8 8 8.6l1.8-1.8" />
    </>
  ),
  cores: (
    <>
      <rect x="4" y="4" width="8" height="8" rx="1" />
      <rect x="6.3" y="6.3" width="3.4" height="3.4" />
      <path d="M6 1.5V4M10 1.5V4M6 12v2.5M10 12v2.5M1.5 6H4M1.5 10H4M12 6h2.5M12 10h2.5" />
    </>
  ),
  memory: (
    <>
      <rect x="1.5" y="4.5" width="13" height="6" rx="1" />
      <path d="M4 6.8v1.7M6.7 6.8v1.7M9.3 6.8v1.7M12 6.8v1.7M3.5 10.5v2M6 10.5v2M10 10.5v2M12.5 10.5v2" />
    </>
  ),
  spendRate: (
    <>
      <circle cx="8" cy="8" r="6" />
      <path d="M8 4.5V8l2.5 1.5" />
    </>
  ),
  billing: (
    <>
      <path d="M3.5 1.5h9v13l-1.5-1-1.5 1-1.5-1-1.5 1-1.5-1-1.5 1Z" />
      <path d="M6 5h4M6 7.8h4M6 10.5h2.5" />
    </>
  ),
  users: (
    <>
      <circle cx="6" cy="5.5" r="2.5" />
      <path d="M1.5 13.5c.4-2.4 2.2-3.8 4.5-3.8s4.1 1.4 4.5 3.8" />
      <path d="M10.5 3.2a2.4 2.4 0 0 1 0 4.6M12 10c1.3.5 2.2 1.8 2.5 3.5" />
    </>
  ),
  settings: (
    <>
      <circle cx="8" cy="8" r="2.2" />
      <path d="M8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4" />
    </>
  ),
  newSimulation: (
    <>
      <rect x="2" y="2" width="12" height="12" rx="2" />
      <path d="M8 5v6M5 8h6" />
    </>
  ),
  newDistribution: (
    <>
      <circle cx="4" cy="8" r="1.8" />
      <circle cx="11" cy="4" r="1.8" />
      <path d="M5.6 7.1 9.4 4.9M5.6 8.9l3.4 1.8M12.5 9.5v5M10 12h5" />
    </>
  ),
  check: <path d="m3 8.5 3.2 3L13 4.5" />,
  cross: <path d="m4 4 8 8M12 4l-8 8" />,
  chevronDown: <path d="m4 6 4 4 4-4" />,
  chevronUp: <path d="m4 10 4-4 4 4" />,
  chevronLeft: <path d="m10 4-4 4 4 4" />,
  chevronRight: <path d="m6 4 4 4-4 4" />,
  rowMenu: (
    <>
      <circle cx="3.5" cy="8" r="0.6" />
      <circle cx="8" cy="8" r="0.6" />
      <circle cx="12.5" cy="8" r="0.6" />
    </>
  ),
  back: <path d="M13 8H3M7 4 3 8l4 4" />,
  forward: <path d="M3 8h10M9 4l4 4-4 4" />,
  sync: (
    <>
      <path d="M13 6.5A5 5 0 0 0 3.6 5.2M3 9.5a5 5 0 0 0 9.4 1.3" />
      <path d="M3.5 2.5v2.8h2.8M12.5 13.5v-2.8H9.7" />
    </>
  ),
  workspace: (
    <>
      <rect x="2" y="2" width="5" height="5" rx="1" />
      <rect x="9" y="2" width="5" height="5" rx="1" />
      <rect x="2" y="9" width="5" height="5" rx="1" />
      <rect x="9" y="9" width="5" height="5" rx="1" />
    </>
  ),
} satisfies Record<string, ReactElement>;

export type IconDrawing = keyof typeof drawings;

export const iconDrawings = Object.keys(drawings) as IconDrawing[];

export interface IconProps {
  drawing: IconDrawing;
  style?: CSSProperties;
}

export function Icon({ drawing, style }: IconProps) {
  return (
    <svg
      viewBox="0 0 16 16"
      width="0.85em"
      height="0.85em"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.25}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      style={{ verticalAlign: '-0.1em', flexShrink: 0, ...style }}
    >
      {drawings[drawing]}
    </svg>
  );
}
