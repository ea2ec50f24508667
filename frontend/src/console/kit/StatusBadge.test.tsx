import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { StatusBadge } from './StatusBadge';

afterEach(cleanup);

describe('StatusBadge', () => {
  it.each([
    [
      'complete',
      undefined,
      'Complete',
      'status-complete-bg',
      'status-complete-text',
      'status-complete-dot',
    ],
    [
      'running',
      undefined,
      'Running',
      'status-running-bg',
      'status-running-text',
      'status-running-dot',
    ],
    [
      'queued',
      'waiting for cores',
      'Waiting for cores',
      'status-queued-bg',
      'status-queued-text',
      'status-queued-dot',
    ],
    [
      'processing',
      undefined,
      'Processing',
      'status-processing-bg',
      'status-processing-text',
      'status-processing-dot',
    ],
    ['failed', undefined, 'Failed', 'failed-bg', 'failed-text', 'failed-dot'],
    ['draft', undefined, 'Draft', 'disabled-bg', 'status-draft-text', 'status-draft-dot'],
    ['archived', undefined, 'Archived', 'disabled-bg', 'status-draft-text', 'status-draft-dot'],
    ['', 'éphémère', 'Éphémère', 'disabled-bg', 'status-draft-text', 'status-draft-dot'],
  ])('%s (%s)', (status, label, text, background, colour, dot) => {
    const { container } = render(<StatusBadge status={status} label={label} />);
    const badge = container.firstElementChild as HTMLElement;
    expect(badge.textContent).toBe(text);
    expect(badge.style.background).toBe(`var(--${background})`);
    expect(badge.style.color).toBe(`var(--${colour})`);
    expect((badge.firstElementChild as HTMLElement).style.background).toBe(`var(--${dot})`);
  });
});
