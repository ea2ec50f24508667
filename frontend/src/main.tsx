import { createRoot } from 'react-dom/client';
import { preferredView } from './core/interfaceSwitch';

if (preferredView() === 'console') {
  window.location.replace('/console.html');
} else {
  createRoot(document.getElementById('root')!).render(<p>Vaskor Client</p>);
}
