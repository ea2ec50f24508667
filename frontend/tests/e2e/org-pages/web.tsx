// The console as a web site: no stored sign-in, the API client rides on the
// service's session cookie.
import { createRoot } from 'react-dom/client';
import { HashRouter } from 'react-router';
import { AuthProvider } from '../../../src/console/data/AuthProvider';
import { ConsoleApp } from '../../../src/console/frame/ConsoleApp';
import { mountConsoleStylesheet } from '../../../src/console/kit/consoleStylesheet';

mountConsoleStylesheet();
createRoot(document.getElementById('root')!).render(
  <HashRouter>
    <AuthProvider>
      <ConsoleApp />
    </AuthProvider>
  </HashRouter>,
);
