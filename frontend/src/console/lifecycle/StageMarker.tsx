// The round marker of a stage in the vertical timeline: a check when done,
// a pulsing dot when active, a cross when skipped, a cross on the failure
// colours where the run ended without results, the stage's number when
// pending.
import type { CSSProperties } from 'react';
import { stageZones, type StageState, type StageZone } from './buildTimeline';

const haloKeyframes =
  '@keyframes stage-halo { from { transform: scale(0.6); opacity: 1; } ' +
  'to { transform: scale(1.6); opacity: 0; } }';

export interface StageMarkerProps {
  zone: StageZone;
  state: StageState;
  index: number;
}

const circle: CSSProperties = {
  position: 'relative',
  flex: 'none',
  width: 28,
  height: 28,
  borderRadius: '50%',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
};

function Check() {
  return (
    <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
      <path
        d="M3 7.5 L6 10.5 L11 4"
        fill="none"
        stroke="var(--on-fill)"
        strokeWidth="2"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

function Cross({ colour }: { colour: string }) {
  return (
    <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
      <path d="M2 2 L8 8 M8 2 L2 8" stroke={colour} strokeWidth="1.5" strokeLinecap="round" />
    </svg>
  );
}

export function StageMarker({ zone, state, index }: StageMarkerProps) {
  const look = stageZones[zone];
  switch (state) {
    case 'done':
      return (
        <span
          data-marker="done"
          style={{
            ...circle,
            background: look.colour,
            boxShadow: `0 0 0 4px var(--paper), 0 0 0 5px ${look.light}`,
          }}
        >
          <Check />
        </span>
      );
    case 'active':
      return (
        <span
          data-marker="active"
          style={{
            ...circle,
            background: look.colour,
            boxShadow: `0 0 0 4px var(--paper), 0 0 0 5px ${look.colour}`,
          }}
        >
          <style>{haloKeyframes}</style>
          <span
            aria-hidden="true"
            style={{
              position: 'absolute',
              inset: 0,
              borderRadius: '50%',
              background: `color-mix(in srgb, ${look.colour} 18%, transparent)`,
              animation: 'stage-halo 1.6s ease-out infinite',
            }}
          />
          <span style={{ width: 8, height: 8, borderRadius: '50%', background: 'var(--paper)' }} />
        </span>
      );
    case 'skipped':
      return (
        <span data-marker="skipped" style={{ ...circle, background: 'var(--cream-soft)' }}>
          <Cross colour="var(--ink-mute)" />
        </span>
      );
    case 'failed':
      return (
        <span
          data-marker="failed"
          style={{
            ...circle,
            background: 'var(--failed-bg)',
            boxShadow: '0 0 0 4px var(--paper), 0 0 0 5px var(--failed-text)',
          }}
        >
          <Cross colour="var(--failed-text)" />
        </span>
      );
    case 'pending':
      return (
        <span
          data-marker="pending"
          style={{
            ...circle,
            background: 'var(--paper)',
            border: '1.5px dashed var(--rule)',
            fontFamily: 'var(--font-mono)',
            fontSize: 11,
            color: 'var(--ink-mute)',
          }}
        >
          {index + 1}
        </span>
      );
  }
}
