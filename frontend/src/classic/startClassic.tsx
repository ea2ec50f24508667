import { ThemeProvider, createTheme } from '@mui/material';
import { StrictMode, startTransition } from 'react';
import { createRoot } from 'react-dom/client';
import { offerUpdate } from '../core/updates';
import { ClassicApp } from './ui/ClassicApp';

// The classic page shows every label as written, buttons and tabs included.
// Dialogs, menus and their backdrops cover the console switch button, which
// stands above the rest of the page (stacking order 10000).
const theme = createTheme({
  zIndex: { modal: 10100, snackbar: 10200, tooltip: 10300 },
  components: {
    MuiButton: { styleOverrides: { root: { textTransform: 'none' } } },
    MuiTab: { styleOverrides: { root: { textTransform: 'none' } } },
  },
});

// Draws the classic interface (the entry has seen that the page does not go
// on to the console).
export function startClassic(): void {
  // Drawn in slices, between which the page's other work goes on: the answer
  // of the read of the account's cached runs is not held behind the drawing.
  const root = createRoot(document.getElementById('root')!);
  startTransition(() =>
    root.render(
      <StrictMode>
        <ThemeProvider theme={theme}>
          <ClassicApp />
        </ThemeProvider>
      </StrictMode>,
    ),
  );
  // Also for a user who stays at the account chooser; opening an account
  // checks again with its account id.
  offerUpdate().catch((error: unknown) => console.error('could not check for updates', error));
}
