import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Model } from '../model/model';
import type { RunFile } from '../model/representations';
import type { Session } from '../model/session';
import { ChartsTab, TextTab } from './DetailTabs';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// A model whose stored output file has the given cached text and answers the
// given text when fetched, or fails with the given error.
function modelWithOut(cached: string | undefined, fetched: string | Error | undefined): Model {
  const outFile = {
    getCurrentText: vi.fn(async () => cached),
    update: vi.fn(async () => {
      if (fetched instanceof Error) throw fetched;
      return fetched;
    }),
  } as unknown as RunFile;
  return { chid: 'room', getRep: () => ({ outFile }) } as unknown as Model;
}

describe('TextTab', () => {
  it.each([
    ['the fetched text replaces the cached one', 'cached', 'fetched', 'fetched'],
    ['an empty fetch keeps the cached text', 'cached', '', 'cached'],
    [
      'a failed fetch says why in place of the cached text',
      'cached',
      new Error('The sign-in has expired.'),
      'Error: The sign-in has expired.',
    ],
    ['nothing at all', undefined, undefined, 'No output file present.'],
  ])('%s', async (_, cached, fetched, shown) => {
    render(
      <TextTab model={modelWithOut(cached, fetched)} representation="stored" fileKey="outFile" />,
    );
    expect(await screen.findByText(shown)).toBeTruthy();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.getByText(shown)).toBeTruthy();
  });
});

describe('nothing to show', () => {
  const session = { apiClient: { data: vi.fn(), runData: vi.fn() } } as unknown as Session;
  const model = { chid: 'room', getRep: () => undefined } as unknown as Model;
  it.each([
    [
      'no model',
      undefined,
      undefined,
      'No model selected. Please select a model from the list on the left.',
    ],
    [
      'a model but no representation',
      model,
      'none' as const,
      'No representation selected. Please select from Local, Storage, or Running below.',
    ],
  ])('with %s, every tab says so', async (_, shown, representation, text) => {
    render(<TextTab model={shown} representation={representation} fileKey="inputFile" />);
    expect(await screen.findByText(text)).toBeTruthy();
    cleanup();
    render(<ChartsTab session={session} model={shown} representation={representation} />);
    expect(screen.getByText(text)).toBeTruthy();
    expect(session.apiClient.data).not.toHaveBeenCalled();
  });
});

describe('a representation the model does not have', () => {
  // a model with a stored copy only, as the running one has gone since it
  // was chosen
  const storedOnly = {
    chid: 'room',
    stored: { runId: 'r1' },
    getRep: (kind: string) => (kind === 'stored' ? { runId: 'r1' } : undefined),
  } as unknown as Model;

  it('says so in a text tab', async () => {
    render(<TextTab model={storedOnly} representation="running" fileKey="outFile" />);
    expect(await screen.findByText('This model has no running copy.')).toBeTruthy();
  });

  it('says so in the charts tab, and asks nothing', () => {
    const session = { apiClient: { data: vi.fn(), runData: vi.fn() } } as unknown as Session;
    render(<ChartsTab session={session} model={storedOnly} representation="running" />);
    expect(screen.getByText('This model has no running copy.')).toBeTruthy();
    expect(session.apiClient.data).not.toHaveBeenCalled();
  });
});

describe('ChartsTab', () => {
  it('says in its place why a chart is not drawn', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const model = {
      chid: 'room',
      stored: { runId: 'r1' },
      getRep: (kind: string) => (kind === 'stored' ? { runId: 'r1' } : undefined),
    } as unknown as Model;
    const session = {
      apiClient: {
        // the heat release answers no values; the run data fails
        data: vi.fn(async () => ({ values: [] })),
        runData: vi.fn(async () => {
          throw new Error('Service unavailable');
        }),
      },
    } as unknown as Session;
    render(<ChartsTab session={session} model={model} representation="stored" />);
    await vi.waitFor(() => {
      expect(document.getElementById('hrrChartSpace')?.textContent).toBe(
        'Heat Release RateNo data.',
      );
      expect(document.getElementById('runChartSpace')?.textContent).toBe(
        'Run TimeCould not be loaded: Service unavailable',
      );
    });
    // a stored copy has no resource logs: nothing stands for them
    for (const id of ['memChartSpace', 'cpuChartSpace', 'diskChartSpace'])
      expect(document.getElementById(id)).toBeNull();
  });
});
