import { ThemeProvider, createTheme } from '@mui/material';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ClassicPlaceholder } from './ClassicPlaceholder';
import { redirectToPreferredView } from './core/interfaceSwitch';
import { offerUpdate } from './core/updates';

if (!redirectToPreferredView()) {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <ThemeProvider theme={createTheme()}>
        <ClassicPlaceholder />
      </ThemeProvider>
    </StrictMode>,
  );
  offerUpdate().catch((error: unknown) => console.error('could not check for updates', error));
}
