// Draws the classic interface into the page's root element.
import { ThemeProvider, createTheme } from '@mui/material';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ClassicApp } from './ClassicApp';

// The classic page shows every label as written, buttons and tabs included.
const theme = createTheme({
  components: {
    MuiButton: { styleOverrides: { root: { textTransform: 'none' } } },
    MuiTab: { styleOverrides: { root: { textTransform: 'none' } } },
  },
});

export function mountClassic(root: HTMLElement): void {
  createRoot(root).render(
    <StrictMode>
      <ThemeProvider theme={theme}>
        <ClassicApp />
      </ThemeProvider>
    </StrictMode>,
  );
}
