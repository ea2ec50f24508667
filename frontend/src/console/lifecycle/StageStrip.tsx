// The compact timeline: one column per stage with a dot on a line and the
// stage's label below.
import type { CSSProperties } from 'react';
import { stageZones, type TimelineEntry } from './buildTimeline';

export interface StageStripProps {
  stages: TimelineEntry[];
  placeholder?: boolean;
}

function connectorColour(lit: boolean, colour: string): string {
  return lit ? colour : 'var(--rule-soft)';
}

function dotStyle(stage: TimelineEntry): CSSProperties {
  const look = stageZones[stage.zone];
  if (stage.state === 'active') {
    return {
      width: 12,
      height: 12,
      border: `3px solid ${look.colour}`,
      background: 'var(--paper)',
      boxShadow: `0 0 0 3px ${look.light}`,
    };
  }
  if (stage.state === 'done') {
    return { width: 10, height: 10, background: look.colour, border: `1px solid ${look.colour}` };
  }
  if (stage.state === 'failed') {
    return {
      width: 10,
      height: 10,
      background: 'var(--failed-bg)',
      border: '1.5px solid var(--failed-text)',
    };
  }
  return { width: 10, height: 10, background: 'var(--paper)', border: '1.5px solid var(--rule)' };
}

export function StageStrip({ stages, placeholder = false }: StageStripProps) {
  return (
    <div
      data-stage-strip=""
      style={{ display: 'flex', width: '100%', opacity: placeholder ? 0.5 : 1 }}
    >
      {stages.map((stage, i) => {
        const look = stageZones[stage.zone];
        const active = stage.state === 'active';
        const done = stage.state === 'done';
        const reached = done || active || stage.state === 'failed';
        return (
          <div
            key={stage.id}
            data-stage={stage.id}
            data-state={stage.state}
            style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}
          >
            <div style={{ height: 12, display: 'flex', alignItems: 'center' }}>
              <span
                style={{
                  flex: 1,
                  height: 2,
                  background: i === 0 ? 'transparent' : connectorColour(reached, look.colour),
                }}
              />
              <span style={{ flex: 'none', borderRadius: '50%', ...dotStyle(stage) }} />
              <span
                style={{
                  flex: 1,
                  height: 2,
                  background:
                    i === stages.length - 1 ? 'transparent' : connectorColour(done, look.colour),
                }}
              />
            </div>
            <div
              style={{
                marginTop: 4,
                textAlign: 'center',
                fontSize: 10,
                fontWeight: active ? 700 : 400,
                color: reached ? 'var(--ink-soft)' : 'var(--ink-mute)',
                overflow: 'hidden',
                textOverflow: 'ellipsis',
                whiteSpace: 'nowrap',
              }}
            >
              {stage.label}
            </div>
          </div>
        );
      })}
    </div>
  );
}
