// Debian's Chromium in headless mode for the browser checks: the flags and a
// persistent context on a given profile folder. Nothing is downloaded.
import { chromium } from 'playwright-core';

export const CHROMIUM_FLAGS = Object.freeze([
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]);

// Starts Chromium with its profile in `profileDir` and any `extraFlags`; the
// caller closes the context and removes the folder.
export function launchChromiumContext(profileDir, extraFlags = []) {
  return chromium.launchPersistentContext(profileDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_FLAGS, ...extraFlags],
  });
}
