import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { buildTimeline, lifecycleStages, type RunEvent } from './buildTimeline';
import { StageRow } from './StageRow';
import { StageStrip } from './StageStrip';

afterEach(cleanup);

function minutesAgo(minutes: number): string {
  return new Date(Date.now() - minutes * 60_000).toISOString();
}

function rows(list: RunEvent[], progress?: { current: number; total: number }, log?: string[]) {
  const entries = buildTimeline(list, lifecycleStages, progress, log);
  return render(
    <div>
      {entries.map((entry, i) => (
        <StageRow key={entry.id} stage={entry} index={i} isLast={i === entries.length - 1} />
      ))}
    </div>,
  );
}

describe('StageRow', () => {
  it('shows every stage pending with its number and dashes when there are no events', () => {
    const { container } = rows([]);
    const markers = [...container.querySelectorAll('[data-marker]')];
    expect(markers.map((m) => m.getAttribute('data-marker'))).toEqual(Array(16).fill('pending'));
    expect(markers.map((m) => m.textContent)).toEqual(
      Array.from({ length: 16 }, (_, i) => String(i + 1)),
    );
    // No start: no date and no duration.
    expect(screen.getAllByText('—')).toHaveLength(32);
    expect(container.querySelectorAll('[data-connector]')).toHaveLength(15);
  });

  it('marks skipped stages and shows the active run with its progress and details', () => {
    const { container } = rows(
      [
        { event: 'created', time: minutesAgo(60) },
        { event: 'started', time: minutesAgo(30) },
      ],
      { current: 30, total: 120 },
      ['Time Step 100', 'Time Step 200'],
    );
    expect(screen.getAllByText('Skipped')).toHaveLength(4);
    expect(screen.getByText('Upload inputs').style.textDecoration).toBe('line-through');
    const run = container.querySelector('[data-stage="running"]') as HTMLElement;
    expect(run.getAttribute('data-state')).toBe('active');
    expect(run.textContent).toContain('25% (30.0s of 120.0s simulated)');
    // A quarter done after half an hour: an hour and a half to go.
    expect(run.textContent).toContain('ETA ~1h 30m');
    expect((run.querySelector('[data-bar-fill]') as HTMLElement).style.width).toBe('25%');
    expect(run.textContent).toContain('Time Step 200');
    fireEvent.click(screen.getByText('Hide details (2)'));
    expect(run.textContent).not.toContain('Time Step 200');
    expect(screen.getByText('Show details (2)')).toBeTruthy();
    // Create lasted from its start to the run's start.
    const create = container.querySelector('[data-stage="created"]') as HTMLElement;
    expect(create.textContent).toContain(' 30m');
  });

  it('marks the Cleanup stage of a killed run failed, with the ending, not done', () => {
    const entries = buildTimeline(
      [
        { event: 'created', time: minutesAgo(3) },
        { event: 'started', time: minutesAgo(2) },
        { event: 'stopped', time: minutesAgo(1) },
      ],
      lifecycleStages,
      undefined,
      undefined,
      'killed',
    );
    const stage = entries.findIndex((entry) => entry.id === 'complete');
    const { container } = render(<StageRow stage={entries[stage]} index={stage} isLast={false} />);
    const marker = container.querySelector('[data-marker]') as HTMLElement;
    expect(marker.getAttribute('data-marker')).toBe('failed');
    expect(marker.style.background).toBe('var(--failed-bg)');
    screen.getByText('Killed: no results were stored');
    cleanup();
    const strip = render(<StageStrip stages={entries} />).container;
    const column = strip.querySelector('[data-stage="complete"]') as HTMLElement;
    expect(column.getAttribute('data-state')).toBe('failed');
    const dot = column.querySelector('[style*="border-radius: 50%"]') as HTMLElement;
    expect(dot.style.background).toBe('var(--failed-bg)');
  });

  it('a skipped run stage shows its toggle and detail lines as other stages do', () => {
    const { container } = rows(
      [
        { event: 'created', time: minutesAgo(60) },
        { event: 'queued', time: minutesAgo(50) },
        { event: 'stopped', time: minutesAgo(40) },
      ],
      undefined,
      ['Run cancelled while queued'],
    );
    const run = container.querySelector('[data-stage="running"]') as HTMLElement;
    expect(run.getAttribute('data-state')).toBe('skipped');
    expect(run.textContent).toContain('Run cancelled while queued');
    fireEvent.click(screen.getByText('Hide details (1)'));
    expect(run.textContent).not.toContain('Run cancelled while queued');
    expect(screen.getByText('Show details (1)')).toBeTruthy();
  });
});

describe('StageStrip', () => {
  it('lights the dots and the label of the stages reached', () => {
    const strip = lifecycleStages.filter((s) =>
      ['inputs', 'queued', 'running', 'analysed', 'archived'].includes(s.id),
    );
    const entries = buildTimeline(
      [
        { event: 'created', time: minutesAgo(3) },
        { event: 'queued', time: minutesAgo(2) },
        { event: 'started', time: minutesAgo(1) },
      ],
      strip,
    );
    const { container } = render(<StageStrip stages={entries} placeholder />);
    const columns = [...container.querySelectorAll('[data-stage]')] as HTMLElement[];
    expect(columns.map((c) => [c.textContent, c.getAttribute('data-state')])).toEqual([
      ['Upload inputs', 'skipped'],
      ['Queue', 'done'],
      ['Run', 'active'],
      ['Store', 'pending'],
      ['Archived', 'pending'],
    ]);
    const label = (i: number) => columns[i].lastElementChild as HTMLElement;
    expect(label(2).style.fontWeight).toBe('700');
    expect(label(1).style.color).toBe('var(--ink-soft)');
    expect(label(3).style.color).toBe('var(--ink-mute)');
    expect((container.firstElementChild as HTMLElement).style.opacity).toBe('0.5');
  });
});
