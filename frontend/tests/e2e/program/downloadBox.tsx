// Put into the program's console page by the test: the "On this computer"
// box of one run over the page, on the program's own shell, and a way to
// record a folder as a model's local copy first.
import { unwrap } from 'idb';
import { createRoot } from 'react-dom/client';
import type { ApiClient } from '../../../src/core/apiClient';
import { desktopAdapter } from '../../../src/core/desktopAdapter';
import { putLocalModel } from '../../../src/core/localModels';
import { AuthContext, type AuthContextValue } from '../../../src/console/data/AuthProvider';
import { openCache } from '../../../src/console/data/cache';
import { RunDownloadBox } from '../../../src/console/downloads/RunDownloadBox';
import { DesktopAdapterContext } from '../../../src/console/kit/desktopAdapterContext';

function auth(accountId: string): AuthContextValue {
  return {
    user: null,
    setAuth: () => {},
    api: { accountId: async () => accountId } as unknown as ApiClient,
    logout: async () => {},
  };
}

export async function recordLocalCopy(accountId: string, chid: string, dir: string) {
  const db = unwrap(await openCache(accountId));
  await putLocalModel(db, desktopAdapter, chid, dir);
}

export function showDownloadBox(accountId: string, chid: string, runId: string) {
  const holder = document.createElement('div');
  holder.id = 'test-download-box';
  holder.style.cssText = 'position:fixed;right:24px;bottom:48px;width:380px;z-index:1500';
  document.body.append(holder);
  createRoot(holder).render(
    <AuthContext.Provider value={auth(accountId)}>
      <DesktopAdapterContext.Provider value={desktopAdapter}>
        <RunDownloadBox chid={chid} runId={runId} downloadable />
      </DesktopAdapterContext.Provider>
    </AuthContext.Provider>,
  );
}

(window as unknown as Record<string, unknown>).vaskorDownloadBox = {
  recordLocalCopy,
  showDownloadBox,
};
