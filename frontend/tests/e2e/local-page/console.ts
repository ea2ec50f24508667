// The console page's start, with a way for the test to start a run download
// through the console's download manager, as the simulation workspace does.
import { unwrap } from 'idb';
import { desktopAdapter } from '../../../src/core/desktopAdapter';
import { startDownload } from '../../../src/core/downloadManager';
import { openCache } from '../../../src/console/data/cache';
import { startConsole } from '../../../src/console/startConsole';

(window as unknown as Record<string, unknown>).startManagedDownload = async (
  accountId: string,
  runId: string,
  chid: string,
) => {
  const db = unwrap(await openCache(accountId));
  return startDownload(db, desktopAdapter, { runId, chid });
};

startConsole();
