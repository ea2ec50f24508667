// What the console page tests share: the shell as the pages see it in a
// plain browser, and a walk over every console page.
import type { Page } from 'playwright-core';
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';

// The shell as both interfaces see it: sign-ins answer what the test queued
// in __signIns (a failure when nothing is), the app-data file lives in
// memory, the folder chooser answers __nextPick.
export function shellStandIn() {
  const w = window as unknown as Record<string, unknown>;
  const signIns: unknown[] = [];
  const appData = new Map<string, string>();
  w.__signIns = signIns;
  w.__nextPick = null;
  const signIn = () =>
    signIns.shift() ?? { success: false, error: { detail: 'The browser sign-in was cancelled.' } };
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    set_vk_creds: () => null,
    vk_login: signIn,
    vk_password_login: signIn,
    'plugin:app|version': () => '0.14.1',
    'plugin:window|set_title': () => null,
    'plugin:updater|check': () => null,
    'plugin:menu|new': () => [1, 'menu'],
    'plugin:menu|popup': () => null,
    'plugin:dialog|open': () => w.__nextPick,
    'plugin:dialog|message': () => 'Ok',
    'plugin:notification|is_permission_granted': () => false,
    'plugin:notification|request_permission': () => 'denied',
    'plugin:fs|read_text_file': ({ path }) => {
      const text = appData.get(String(path));
      if (text === undefined) throw 'not found';
      return text;
    },
    'plugin:fs|write_text_file': ({ path, data }) => {
      appData.set(String(path), String(data));
      return null;
    },
    get_file: ({ path }) => {
      const chid = /([^/\\]+)\.fds$/.exec(String(path))?.[1];
      if (!chid) throw `No such file or directory (os error 2): ${String(path)}`;
      return `&HEAD CHID='${chid}', TITLE='Room fire' /\n&TAIL /\n`;
    },
    get_local_progress: () => null,
  };
  w.__VASKOR__ = {
    invoke(command: string, args: Record<string, unknown> = {}) {
      const answer = answers[command];
      if (!answer) return Promise.reject(`Command ${command} not found`);
      try {
        return Promise.resolve(answer(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
    channel: () => ({}),
  };
}

// Opens each console page in turn in `page` (a signed-in console), waits
// for a text that shows it has drawn, and hands it to `visit`.
export async function visitConsolePages(
  page: Page,
  service: RunningFakeService,
  visit: (route: string) => Promise<unknown>,
) {
  for (const [route, ready] of [
    ['/projects', 'All projects'],
    [`/projects/${service.state.projects[0].id}`, 'Completed runs'],
    ['/projects/new', 'Project details'],
    ['/simulations/new', 'Input file'],
    ['/distributions', 'All distributions'],
    ['/distributions/new', 'Find simulations'],
    ['/local', 'Local models'],
    ['/settings', 'Microsoft profile'],
    ['/billing', 'VSK-2026-0101'],
    ['/users', 'Alice Harrow'],
    ['/storage', 'Total'],
    ['/dashboard', 'Running now'],
  ]) {
    await page.evaluate((hash) => (location.hash = hash), `#${route}`);
    await page.getByText(ready).first().waitFor({ timeout: 20_000 });
    await visit(route);
  }
}
