import { redirectToPreferredView } from './core/interfaceSwitch';

// A start into the console leaves this page before anything is drawn, so the
// classic interface is loaded only when the page stays.
if (!redirectToPreferredView()) {
  const root = document.getElementById('root')!;
  import('./classic/ui/mountClassic').then(
    ({ mountClassic }) => mountClassic(root),
    (error: unknown) => {
      console.error('Failed to load the classic interface', error);
      root.textContent = 'The classic interface could not be loaded. Restart Vaskor Client.';
    },
  );
}
