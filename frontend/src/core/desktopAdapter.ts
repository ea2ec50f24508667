// The pages' one way to the native side: the shell's commands and plug-ins.
import { mapDownloadProgress, type DownloadStageProgress } from './downloadProgress';
import type { OutFileInfo } from './runProgress';
import { downloadEnded, downloadStarted } from './runningDownloads';
import { invoke, invokePlugin, listen } from './shell';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface DesktopAdapter {
  pickFile(options?: { title?: string; filters?: FileFilter[] }): Promise<string | undefined>;
  pickDirectory(options?: { title?: string }): Promise<string | undefined>;
  readTextFile(path: string): Promise<string | undefined>;
  readAppDataFile(name: string): Promise<string | undefined>;
  writeAppDataFile(name: string, text: string): Promise<void>;
  readLocalProgress(outPath: string): Promise<OutFileInfo | undefined>;
  openSmokeview(dir: string, smvPath: string): Promise<void>;
  downloadRun(
    runId: string,
    dir: string,
    onProgress?: (progress: DownloadStageProgress) => void,
  ): Promise<void>;
  notify(title: string, body: string): Promise<void>;
}

// The fs plug-in resolves this base to the application's local-data folder.
const appLocalData = 'AppLocalData';

async function pick(options: Record<string, unknown>): Promise<string | undefined> {
  const chosen = await invokePlugin<string | string[] | null>('dialog', 'open', { options });
  if (chosen === null || chosen === undefined) return undefined;
  return Array.isArray(chosen) ? chosen[0] : chosen;
}

async function notificationGranted(): Promise<boolean> {
  const pagePermission = typeof Notification === 'undefined' ? 'default' : Notification.permission;
  if (pagePermission === 'default') {
    return (await invokePlugin<boolean | null>('notification', 'is_permission_granted')) === true;
  }
  return pagePermission === 'granted';
}

export const desktopAdapter: DesktopAdapter = {
  pickFile(options = {}) {
    return pick({
      title: options.title,
      filters: options.filters,
      directory: false,
      multiple: false,
    });
  },

  pickDirectory(options = {}) {
    return pick({ title: options.title, directory: true, multiple: false });
  },

  async readTextFile(path) {
    try {
      return await invoke<string>('get_file', { path });
    } catch (error) {
      console.warn(`could not read ${path}`, error);
      return undefined;
    }
  },

  async readAppDataFile(name) {
    try {
      return await invokePlugin<string>('fs', 'read_text_file', {
        path: name,
        options: { baseDir: appLocalData },
      });
    } catch {
      return undefined;
    }
  },

  async writeAppDataFile(name, text) {
    await invokePlugin('fs', 'write_text_file', {
      path: name,
      data: text,
      options: { baseDir: appLocalData },
    });
  },

  async readLocalProgress(outPath) {
    return (await invoke<OutFileInfo | null>('get_local_progress', { outPath })) ?? undefined;
  },

  async openSmokeview(dir, smvPath) {
    await invoke('local_smokeview', { path: smvPath, dir });
  },

  async downloadRun(runId, dir, onProgress) {
    const transactionId = crypto.randomUUID();
    const unlisten = await listen('download-progress', (payload) => {
      const mapped = mapDownloadProgress(payload);
      if (mapped && mapped.transactionId === transactionId) onProgress?.(mapped.progress);
    });
    downloadStarted();
    try {
      await invoke('download', { runId, dir, transactionId });
    } finally {
      downloadEnded();
      unlisten();
    }
  },

  async notify(title, body) {
    let granted = await notificationGranted();
    if (!granted) {
      granted = (await invokePlugin<string>('notification', 'request_permission')) === 'granted';
    }
    if (granted) await invokePlugin('notification', 'notify', { options: { title, body } });
  },
};
