import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DistributionRecord } from '../../../core/distributionRecord';
import { DistributionsPage } from './DistributionsPage';
import { renderPage, where } from './pageHarness';

const base = Date.parse('2026-06-01T00:00:00Z');

function distributions(count: number) {
  return Array.from(
    { length: count },
    (_, i) =>
      new DistributionRecord('acct', {
        key: `key${i}`,
        name: `Set ${i}`,
        creation_date: new Date(base + i * 86400000).toISOString(),
        models: [{ chid: 'a' }, { chid: 'b' }],
      }),
  );
}

let listed: () => AsyncIterable<DistributionRecord>;
const writeText = vi.fn((_: string) => Promise.resolve());

function show() {
  const api = {
    distributions: vi.fn(() => Promise.resolve(listed())),
  };
  renderPage('/distributions', <DistributionsPage />, api, ['/distributions']);
  return api;
}

async function* yielding(records: DistributionRecord[], failure?: Error) {
  for (const record of records) yield record;
  if (failure) throw failure;
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

beforeEach(() => {
  listed = () => yielding(distributions(3));
  writeText.mockClear();
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('DistributionsPage', () => {
  it('says it is loading until the list is read, once', async () => {
    let finish = () => {};
    const gate = new Promise<void>((done) => (finish = done));
    listed = () => ({
      async *[Symbol.asyncIterator]() {
        await gate;
        yield* distributions(1);
      },
    });
    const api = show();
    expect(screen.getByText('Loading distributions…').getAttribute('role')).toBe('status');
    await act(async () => finish());
    expect(await screen.findByText('Set 0')).toBeTruthy();
    expect(api.distributions).toHaveBeenCalledTimes(1);
  });

  it('says the list failed and logs why, even after some pages', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failure = new Error('page 2 refused');
    listed = () => yielding(distributions(2), failure);
    show();
    expect((await screen.findByText("Couldn't load distributions.")).getAttribute('role')).toBe(
      'status',
    );
    expect(screen.queryByText('Set 0')).toBeNull();
    expect(logged).toHaveBeenCalledWith(expect.any(String), failure);
  });

  it('shows the empty state without distributions', async () => {
    listed = () => yielding([]);
    show();
    expect(await screen.findByText('No distributions yet')).toBeTruthy();
    expect(screen.getByText('Create one to share a set of completed runs.')).toBeTruthy();
  });

  it('lists the newest first with runs, visibility and a share link opened apart', async () => {
    show();
    const rows = await screen.findAllByText(/^Set \d$/);
    expect(rows.map((row) => row.textContent)).toEqual(['Set 2', 'Set 1', 'Set 0']);
    const row = document.querySelector('[data-distribution="key2"]') as HTMLElement;
    expect(row.textContent).toContain('Created Jun 2026');
    expect(within(row).getByText('2')).toBeTruthy();
    expect(within(row).getByText('Public')).toBeTruthy();
    const link = within(row).getByRole('link');
    expect(link.getAttribute('href')).toBe(
      new DistributionRecord('acct', { key: 'key2' }).shareUrl,
    );
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')?.split(' ').sort()).toEqual(['noopener', 'noreferrer']);
    expect(screen.queryByText(/page 1 of/)).toBeNull();
  });

  it('offers "Make public" instead of a link for a private distribution', async () => {
    const [shared, hidden] = distributions(2);
    Object.defineProperty(hidden, 'public', { value: false });
    listed = () => yielding([shared, hidden]);
    show();
    const row = (await screen.findByText('Set 1')).closest('[data-distribution]') as HTMLElement;
    expect(within(row).getByText('Private')).toBeTruthy();
    expect(within(row).queryByRole('link')).toBeNull();
    expect(within(row).getByRole('button', { name: 'Make public' })).toBeTruthy();
    expect(screen.getAllByRole('link')).toHaveLength(1);
  });

  it('copies a share link and marks its button for two seconds', async () => {
    show();
    await screen.findByText('Set 2');
    vi.useFakeTimers();
    const row = document.querySelector('[data-distribution="key1"]') as HTMLElement;
    await act(async () => fireEvent.click(within(row).getByRole('button', { name: 'Copy' })));
    expect(writeText).toHaveBeenCalledWith(within(row).getByRole('link').getAttribute('href'));
    expect(within(row).getByRole('button', { name: 'Copied!' })).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Copy' })).toHaveLength(2);
    act(() => vi.advanceTimersByTime(1999));
    expect(within(row).queryByRole('button', { name: 'Copied!' })).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(within(row).queryByRole('button', { name: 'Copied!' })).toBeNull();
  });

  it('pages 41 distributions by 20', async () => {
    listed = () => yielding(distributions(41));
    show();
    expect(await screen.findByText('41 distributions, page 1 of 3')).toBeTruthy();
    expect(button('Previous').disabled).toBe(true);
    expect(button('Next').disabled).toBe(false);
    expect(screen.getAllByText(/^Set \d+$/)).toHaveLength(20);
    fireEvent.click(button('Next'));
    fireEvent.click(button('Next'));
    expect(screen.getByText('41 distributions, page 3 of 3')).toBeTruthy();
    expect(screen.getAllByText(/^Set \d+$/).map((n) => n.textContent)).toEqual(['Set 0']);
    expect(button('Next').disabled).toBe(true);
    expect(button('Previous').disabled).toBe(false);
  });

  it('opens the new distribution form', async () => {
    show();
    fireEvent.click(button('New distribution'));
    expect(where()).toBe('/distributions/new');
  });
});
