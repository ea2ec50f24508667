// One row of the vertical timeline: marker, label, start and duration, the
// running stage's progress and its detail lines.
import { useState, type CSSProperties } from 'react';
import { dateTime, elapsedText, etaText } from '../kit/format';
import { stageZones, type TimelineEntry } from './buildTimeline';
import { StageMarker } from './StageMarker';

export interface StageRowProps {
  stage: TimelineEntry;
  index: number;
  isLast: boolean;
}

function Connector({ style }: { style: CSSProperties }) {
  return (
    <span
      data-connector=""
      aria-hidden="true"
      style={{ flex: 1, minHeight: 14, width: 0, margin: '4px 0', ...style }}
    />
  );
}

function progressText(stage: TimelineEntry, fraction: number): string {
  let text = `${Math.round(fraction * 100)}%`;
  const seconds = stage.progressSeconds;
  if (seconds !== undefined) {
    text += ` (${seconds.current.toFixed(1)}s of ${seconds.total.toFixed(1)}s simulated)`;
  }
  return text;
}

function ProgressBlock({ stage, fraction }: { stage: TimelineEntry; fraction: number }) {
  const look = stageZones[stage.zone];
  const eta = etaText(stage.timeStart, fraction);
  const percent = Math.max(0, Math.min(100, fraction * 100));
  return (
    <div style={{ marginTop: 8 }}>
      <div
        style={{
          display: 'flex',
          justifyContent: 'space-between',
          gap: 12,
          fontFamily: 'var(--font-mono)',
          fontSize: 11,
          color: 'var(--ink-soft)',
        }}
      >
        <span>{progressText(stage, fraction)}</span>
        {eta !== undefined && <span>ETA {eta}</span>}
      </div>
      <div
        style={{
          marginTop: 4,
          height: 6,
          borderRadius: 3,
          background: look.light,
          overflow: 'hidden',
        }}
      >
        <div
          data-bar-fill=""
          style={{
            width: `${percent}%`,
            height: '100%',
            background: `linear-gradient(to right, ${look.colour}, ${look.colour} 70%, ${look.dark})`,
          }}
        />
      </div>
    </div>
  );
}

function Details({ lines }: { lines: { ev: string }[] }) {
  const [open, setOpen] = useState(true);
  return (
    <div style={{ marginTop: 8 }}>
      <button
        type="button"
        onClick={() => setOpen(!open)}
        style={{
          background: 'none',
          border: 'none',
          padding: 0,
          cursor: 'pointer',
          fontFamily: 'var(--font-mono)',
          fontSize: 11,
          color: 'var(--teal)',
        }}
      >
        {open ? 'Hide details' : 'Show details'} ({lines.length})
      </button>
      {open && (
        <div
          style={{
            marginTop: 6,
            border: '1px solid var(--rule)',
            borderRadius: 4,
            padding: '6px 8px',
            fontFamily: 'var(--font-mono)',
            fontSize: 11,
            color: 'var(--ink-soft)',
          }}
        >
          {lines.map((line, i) => (
            <div key={i} style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
              {line.ev}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

// How long the stage has run so far, or took; a stage that ended at a time
// not known has no length to show.
function durationText({ state, timeStart, timeEnd }: TimelineEntry): string {
  return (state === 'done' || state === 'failed') && timeEnd === undefined
    ? elapsedText(undefined)
    : elapsedText(timeStart, timeEnd);
}

export function StageRow({ stage, index, isLast }: StageRowProps) {
  const look = stageZones[stage.zone];
  const skipped = stage.state === 'skipped';
  const connector: CSSProperties =
    stage.state === 'done'
      ? { borderLeft: `2px solid ${look.colour}` }
      : { borderLeft: '2px dashed var(--rule)' };
  return (
    <div
      data-stage={stage.id}
      data-state={stage.state}
      style={{ display: 'flex', gap: 14, alignItems: 'stretch' }}
    >
      <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center' }}>
        <StageMarker zone={stage.zone} state={stage.state} index={index} />
        {!isLast && <Connector style={connector} />}
      </div>
      <div style={{ flex: 1, minWidth: 0, paddingBottom: isLast ? 0 : 18, paddingTop: 4 }}>
        {skipped ? (
          <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
            <span
              style={{ fontSize: 14, color: 'var(--ink-mute)', textDecoration: 'line-through' }}
            >
              {stage.label}
            </span>
            <span
              style={{
                fontFamily: 'var(--font-mono)',
                fontSize: 10,
                textTransform: 'uppercase',
                letterSpacing: '0.06em',
                color: 'var(--ink-mute)',
                background: 'var(--cream-soft)',
                borderRadius: 3,
                padding: '1px 6px',
              }}
            >
              Skipped
            </span>
          </div>
        ) : (
          <>
            <div style={{ display: 'flex', justifyContent: 'space-between', gap: 12 }}>
              <span
                style={{
                  fontSize: 14,
                  fontWeight: 700,
                  color: stage.state === 'pending' ? 'var(--ink-mute)' : 'var(--ink)',
                }}
              >
                {stage.label}
              </span>
              <span
                style={{ fontFamily: 'var(--font-mono)', fontSize: 11, color: 'var(--ink-mute)' }}
              >
                {dateTime(stage.timeStart)}
              </span>
            </div>
            <div
              style={{
                display: 'flex',
                justifyContent: 'space-between',
                gap: 12,
                fontSize: 12,
                color: 'var(--ink-mute)',
              }}
            >
              <span>{stage.blurb}</span>
              <span style={{ fontFamily: 'var(--font-mono)', fontSize: 11 }}>
                {durationText(stage)}
              </span>
            </div>
            {stage.state === 'active' && stage.progress !== undefined && (
              <ProgressBlock stage={stage} fraction={stage.progress} />
            )}
          </>
        )}
        {stage.sub.length > 0 && <Details lines={stage.sub} />}
      </div>
    </div>
  );
}
