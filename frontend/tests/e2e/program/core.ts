// The front-end core as one script that the end-to-end test injects into the
// program's page, so that the core runs against the real shell.
import { openDatabase } from '../../../src/core/accountDb';
import { desktopAdapter } from '../../../src/core/desktopAdapter';
import {
  listDownloads,
  onDownloadsChanged,
  startDownload,
} from '../../../src/core/downloadManager';
import { getLocalModel, putLocalModel } from '../../../src/core/localModels';
import { downloadsInProgress } from '../../../src/core/runningDownloads';
import { signInWithMicrosoft, signInWithPassword } from '../../../src/core/signIn';

(window as unknown as Record<string, unknown>).vaskorCore = {
  openDatabase,
  desktopAdapter,
  listDownloads,
  onDownloadsChanged,
  startDownload,
  getLocalModel,
  putLocalModel,
  downloadsInProgress,
  signInWithPassword,
  signInWithMicrosoft,
};
