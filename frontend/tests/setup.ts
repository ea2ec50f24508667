// Every unit test gets a fresh in-memory IndexedDB.
import 'fake-indexeddb/auto';
import { configure } from '@testing-library/react';
import { vi } from 'vitest';

// Waits give up after this long. A component test that starts a fake service
// and renders a page shows its result within a few hundred milliseconds on a
// quiet machine and within seconds on a loaded two-core one; the limit is
// there to catch what never shows, not to time anything. Testing Library's
// waitFor and findBy* and vitest's vi.waitFor/vi.waitUntil would otherwise
// give up after one second; an explicit timeout in a test still holds.
const waitLimitMs = 10_000;
configure({ asyncUtilTimeout: waitLimitMs });
const withWaitLimit = <T extends (callback: never, options?: never) => unknown>(wait: T): T =>
  ((callback: never, options?: number | object) =>
    wait(
      callback,
      (typeof options === 'number' ? options : { timeout: waitLimitMs, ...options }) as never,
    )) as T;
vi.waitFor = withWaitLimit(vi.waitFor);
vi.waitUntil = withWaitLimit(vi.waitUntil);
