import type { BrowserContext } from 'playwright-core';

export const CHROMIUM_FLAGS: readonly string[];
export function launchChromiumContext(
  profileDir: string,
  extraFlags?: readonly string[],
): Promise<BrowserContext>;
