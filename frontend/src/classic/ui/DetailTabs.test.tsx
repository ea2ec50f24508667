import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Model } from '../model/model';
import type { RunFile } from '../model/representations';
import { TextTab } from './DetailTabs';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// A model whose stored output file has the given cached text and answers the
// given text when fetched.
function modelWithOut(cached: string | undefined, fetched: string | undefined): Model {
  const outFile = {
    getCurrentText: vi.fn(async () => cached),
    update: vi.fn(async () => fetched),
  } as unknown as RunFile;
  return { chid: 'room', getRep: () => ({ outFile }) } as unknown as Model;
}

describe('TextTab', () => {
  it.each([
    ['the fetched text replaces the cached one', 'cached', 'fetched', 'fetched'],
    ['an empty fetch keeps the cached text', 'cached', '', 'cached'],
    // the body of an error answer is not cached: it is shown from the fetch
    ['the body of an error answer is shown', undefined, 'Internal error', 'Internal error'],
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
