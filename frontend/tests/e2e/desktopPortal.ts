// The desktop around the real program under Xvfb: a private session bus
// with a stand-in of the desktop portal (desktopPortal.py), so that the
// program's native folder and file dialogs are answered as a user would
// answer them, and its desktop notifications are seen. Start the program
// with `env` added to its environment.
import { spawn, type ChildProcess } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

export interface DialogRequest {
  dialog: 'OpenFile' | 'SaveFile';
  title: string;
  directory: boolean;
  answer: string | null;
}

export interface Notification {
  notification: string;
  body: string;
}

export interface DesktopPortal {
  readonly env: NodeJS.ProcessEnv;
  // The path the next dialogs choose; null cancels them.
  answerWith(path: string | null): Promise<void>;
  dialogs(): Promise<DialogRequest[]>;
  notifications(): Promise<Notification[]>;
  stop(): Promise<void>;
}

function firstLine(child: ChildProcess, what: string): Promise<string> {
  return new Promise((resolve, reject) => {
    let text = '';
    let errors = '';
    child.stderr?.on('data', (d) => (errors += String(d)));
    child.stdout?.on('data', (d) => {
      text += String(d);
      const end = text.indexOf('\n');
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`${what} ended with ${code}: ${errors}`)));
  });
}

function stopChild(child: ChildProcess): Promise<void> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
  });
}

// `work` is a scratch folder of the caller's that outlives the portal.
export async function startDesktopPortal(work: string): Promise<DesktopPortal> {
  const config = join(work, 'session-bus.conf');
  const answerFile = join(work, 'portal-answer');
  const logFile = join(work, 'portal-log');
  await writeFile(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${work}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  await writeFile(answerFile, '');
  await writeFile(logFile, '');
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let portal: ChildProcess | undefined;
  try {
    const address = await firstLine(bus, 'dbus-daemon');
    portal = spawn(
      '/usr/bin/python3',
      [join(import.meta.dirname, 'desktopPortal.py'), answerFile, logFile],
      {
        env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: address },
        stdio: ['ignore', 'pipe', 'pipe'],
      },
    );
    const ready = await firstLine(portal, 'the desktop portal stand-in');
    if (ready !== 'ready') throw new Error(`the desktop portal stand-in said ${ready}`);
    const entries = async () =>
      (await readFile(logFile, 'utf8'))
        .split('\n')
        .filter((line) => line !== '')
        .map((line) => JSON.parse(line) as Record<string, unknown>);
    const started = portal;
    return {
      env: { DBUS_SESSION_BUS_ADDRESS: address, GTK_USE_PORTAL: '1' },
      answerWith: (path) => writeFile(answerFile, path ?? ''),
      dialogs: async () =>
        (await entries()).filter((e) => 'dialog' in e) as unknown as DialogRequest[],
      notifications: async () =>
        (await entries()).filter((e) => 'notification' in e) as unknown as Notification[],
      stop: async () => {
        await stopChild(started);
        await stopChild(bus);
      },
    };
  } catch (error) {
    if (portal) await stopChild(portal);
    await stopChild(bus);
    throw error;
  }
}
