import { ThemeProvider, createTheme } from '@mui/material';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ClassicApp } from './classic/ui/ClassicApp';
import { redirectToPreferredView } from './core/interfaceSwitch';

if (!redirectToPreferredView()) {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <ThemeProvider theme={createTheme()}>
        <ClassicApp />
      </ThemeProvider>
    </StrictMode>,
  );
}
