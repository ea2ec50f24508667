// End-to-end tests: the core in headless Chromium against the fake service.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    root: import.meta.dirname,
    environment: 'node',
    include: ['**/*.e2e.test.ts'],
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // The program tests each start the fake service on the one port the
    // program was built for, so the files run one after the other.
    fileParallelism: false,
  },
});
