// Checking the release endpoint, installing an update and offering it once
// per version.
import { shownReleaseNotes } from './releaseNotes';
import { channel, invokePlugin } from './shell';
import { downloadingText, failedText, installingText, showUpdateStatus } from './updateStatus';

export const accountHeader = 'X-Vaskor-Account';

export interface UpdateOffer {
  // The updater's handle of this update; install passes it back.
  rid: number;
  version: string;
  currentVersion: string;
  date?: string;
  body: string;
  rawJson: Record<string, unknown>;
}

export type UpdateFraction = number | 'unknown';

// The bytes of the package that have arrived, and its announced length.
export type UpdateBytes = (arrived: number, total?: number) => void;

type UpdaterEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export async function checkForUpdate(accountId?: string): Promise<UpdateOffer | undefined> {
  const headers: Record<string, string> = {};
  if (accountId !== undefined) headers[accountHeader] = accountId;
  const offer = await invokePlugin<UpdateOffer | null>('updater', 'check', { headers });
  return offer ?? undefined;
}

export async function installUpdate(
  offer: UpdateOffer,
  onFraction?: (fraction: UpdateFraction) => void,
  onBytes?: UpdateBytes,
): Promise<void> {
  let downloaded = 0;
  let total = 0;
  const report = (fraction: UpdateFraction) => onFraction?.(fraction);
  const onEvent = channel<UpdaterEvent>((message) => {
    switch (message.event) {
      case 'Started':
        total = message.data.contentLength ?? 0;
        console.log(`started downloading ${message.data.contentLength} bytes`);
        report(total > 0 ? 0 : 'unknown');
        onBytes?.(0, total > 0 ? total : undefined);
        break;
      case 'Progress':
        downloaded += message.data.chunkLength;
        console.log(`downloaded ${downloaded} from ${total}`);
        report(total > 0 ? downloaded / total : 'unknown');
        onBytes?.(downloaded, total > 0 ? total : undefined);
        break;
      case 'Finished':
        console.log('download finished');
        report(1);
        break;
    }
  });
  try {
    await invokePlugin('updater', 'download_and_install', { rid: offer.rid, onEvent });
  } finally {
    (onEvent as { close?: () => void } | undefined)?.close?.();
  }
  await invokePlugin('process', 'restart');
}

// Versions already offered in this page.
const offeredVersions = new Set<string>();

function offerMessage(offer: UpdateOffer): string {
  return (
    `An update to ${offer.version} is available. Would you like to install it?\n` +
    `\n` +
    `The changes are as follows:\n` +
    `    - ${shownReleaseNotes(offer.body)}\n`
  );
}

export async function offerUpdate(accountId?: string): Promise<void> {
  const offer = await checkForUpdate(accountId);
  console.log('update check:', offer ?? 'no update');
  if (!offer || offeredVersions.has(offer.version)) return;
  offeredVersions.add(offer.version);
  const answer = await invokePlugin<string>('dialog', 'message', {
    title: `Update to ${offer.version} Available`,
    message: offerMessage(offer),
    kind: 'info',
    buttons: 'YesNo',
  });
  if (answer !== 'Yes') return;
  // The user waits for the update they accepted: show it arriving, and why
  // it failed.
  const version = offer.version;
  showUpdateStatus(downloadingText(version, 0));
  try {
    await installUpdate(
      offer,
      (fraction) => {
        if (fraction === 1) showUpdateStatus(installingText(version));
      },
      (arrived, total) => showUpdateStatus(downloadingText(version, arrived, total)),
    );
  } catch (error) {
    showUpdateStatus(failedText(version, error), true);
    throw error;
  }
}
