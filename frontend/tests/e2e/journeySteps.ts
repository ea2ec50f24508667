// Steps that the journeys in the real program share: opening the console
// as the classic page leaves it, clicking a button by its text, the status
// bar's sync, the timeline's rows, and the service's own bytes of a file.
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { startDesktopPortal, type DesktopPortal } from './desktopPortal';
import { e2eServicePort, startProgramSession, type ProgramSession } from './programSession';

export interface Journey {
  service: RunningFakeService;
  portal: DesktopPortal;
  program: ProgramSession;
  // A scratch folder of the journey's own (downloads, stand-ins).
  work: string;
  close(): Promise<void>;
}

// A fresh fake service on the program's port, the desktop portal stand-in,
// and the program in a fresh home folder with `env` added to its own.
export async function startJourney(
  name: string,
  serviceOptions: Parameters<typeof startFakeService>[0] = {},
  env: (work: string) => Promise<NodeJS.ProcessEnv> = () => Promise.resolve({}),
): Promise<Journey> {
  const work = await mkdtemp(join(tmpdir(), `vaskor-${name}-`));
  const parts: Partial<Journey> = { work };
  const close = async () => {
    await parts.program?.close();
    await parts.portal?.stop();
    await parts.service?.close();
    await rm(work, { recursive: true, force: true });
  };
  try {
    parts.portal = await startDesktopPortal(work);
    parts.service = await startFakeService({ ...serviceOptions, port: e2eServicePort });
    parts.program = await startProgramSession({
      name,
      env: { ...parts.portal.env, ...(await env(work)) },
    });
    await parts.program.until(
      'the first page',
      `return document.readyState === 'complete' || null;`,
    );
  } catch (error) {
    await close();
    throw error;
  }
  return { ...(parts as Omit<Journey, 'close'>), close };
}

// A Smokeview stand-in (SMOKEVIEW_PATH) that notes its folder and arguments.
export async function smokeviewStandIn(work: string) {
  const path = join(work, 'smokeview');
  const noted = join(work, 'smokeview-args');
  await writeFile(path, `#!/bin/sh\nprintf '%s\\n' "$PWD" "$@" > "${noted}"\n`);
  await chmod(path, 0o755);
  return {
    path,
    // Its folder and arguments, one a line, once it has been started.
    async started(): Promise<string> {
      let text = '';
      await eventually('Smokeview', async () => {
        text = await readFile(noted, 'utf8').catch(() => '');
        return text !== '';
      });
      return text;
    },
  };
}

// The classic page opens the console from the stored sign-in and preferred
// view; answers once the console's status bar is up.
export async function openConsole(
  program: ProgramSession,
  service: RunningFakeService,
  username: string,
): Promise<ConsoleAccount> {
  const account = consoleAccount(service, username);
  await program.run(
    `for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
     window.staleTestPage = true;
     location.reload();`,
    account.storage,
  );
  await program.until(
    'the console',
    `return (!window.staleTestPage && !!document.querySelector('footer.status-bar')) || null;`,
  );
  return account;
}

// Clicks the enabled button whose text is `text`, once there is one.
export function clickButton(program: ProgramSession, text: string, within = 'body') {
  return program.until(
    `the button "${text}"`,
    `const button = [...document.querySelectorAll(arguments[1] + ' button')]
       .find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
     if (!button) return null;
     button.click();
     return true;`,
    [text, within],
  );
}

// The status bar's "Sync now", once it is not already syncing.
export function syncNow(program: ProgramSession) {
  return program.until(
    'the sync button',
    `const button = document.querySelector('footer.status-bar button[aria-label="Sync now"]');
     if (!button || button.disabled) return null;
     button.click();
     return true;`,
  );
}

export const lifecycleStageIds = [
  'created',
  'inputs',
  'validated',
  'uploaded',
  'queued',
  'running',
  'complete',
  'analysed',
  'stored',
  'archiving',
  'archived',
  'holdArchived',
  'deleteResults',
  'holdInputs',
  'deleteInputs',
  'holdRecords',
];

// The timeline view's rows as "stage:state".
export const stageRows = `return [...document.querySelectorAll('[data-stage]')]
  .filter((row) => !row.closest('[data-stage-strip]'))
  .map((row) => row.getAttribute('data-stage') + ':' + row.getAttribute('data-state'));`;

// The rows of a run whose events came in order up to the one that starts
// `active`: what came before is done, what follows is pending.
export function stageRowsAt(active: string): string[] {
  const at = lifecycleStageIds.indexOf(active);
  if (at < 0) throw new Error(`no stage ${active}`);
  return lifecycleStageIds.map(
    (id, i) => `${id}:${i < at ? 'done' : i === at ? 'active' : 'pending'}`,
  );
}

export async function serviceBytes(
  service: RunningFakeService,
  token: string,
  path: string,
): Promise<Buffer> {
  const response = await fetch(`${service.origin}/v5${path}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return Buffer.from(await response.arrayBuffer());
}

// Paces the service's snapshot transfers, those under way too; 0 lifts it.
export async function snapshotSpeed(service: RunningFakeService, bytesPerSecond: number) {
  const answer = await fetch(`${service.origin}/testing/snapshot-speed`, {
    method: 'POST',
    body: JSON.stringify({ bytesPerSecond }),
  });
  if (answer.status !== 200) throw new Error(`snapshot speed: ${answer.status}`);
}

// Polls `probe` on this side until it answers true.
export async function eventually(what: string, probe: () => Promise<boolean>, ms = 60_000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await probe()) return;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`timed out waiting for ${what}`);
}
