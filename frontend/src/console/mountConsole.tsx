// Mounts the console interface on an element of the console page.
import { createRoot } from 'react-dom/client';
import { HashRouter } from 'react-router';
import { ApiClient } from '../core/apiClient';
import type { DesktopAdapter } from '../core/desktopAdapter';
import { BearerTokenProvider } from '../core/tokenProviders';
import { AuthProvider } from './data/AuthProvider';
import { ConsoleApp } from './frame/ConsoleApp';
import { ConsoleShellContext } from './kit/consoleShellContext';
import { mountConsoleStylesheet } from './kit/consoleStylesheet';
import { DesktopAdapterContext } from './kit/desktopAdapterContext';
import { followSystemTheme } from './followSystemTheme';

export interface ConsoleMountOptions {
  token: string;
  // The account the token belongs to, when the saved sign-in tells it.
  accountId?: string;
  apiEndpoint: string;
  onExit: () => void;
  onSwitchToClassic?: () => void;
  desktop?: DesktopAdapter | null;
}

export function mountConsole(element: HTMLElement, options: ConsoleMountOptions): () => void {
  const api = new ApiClient(new BearerTokenProvider(options.token), {
    api_endpoint: options.apiEndpoint,
  });
  const removeStylesheet = mountConsoleStylesheet();
  const root = document.documentElement;
  const stopTheme = root.hasAttribute('data-theme') ? undefined : followSystemTheme(root);
  const shell = { onSwitchToClassic: options.onSwitchToClassic };
  const reactRoot = createRoot(element);
  reactRoot.render(
    <HashRouter>
      <ConsoleShellContext.Provider value={shell}>
        <DesktopAdapterContext.Provider value={options.desktop ?? null}>
          <AuthProvider api={api} onLogout={options.onExit} accountId={options.accountId}>
            <ConsoleApp />
          </AuthProvider>
        </DesktopAdapterContext.Provider>
      </ConsoleShellContext.Provider>
    </HashRouter>,
  );
  return () => {
    reactRoot.unmount();
    removeStylesheet();
    stopTheme?.();
  };
}
