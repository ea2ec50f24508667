import { createRoot } from 'react-dom/client';
import { preferredView } from './core/interfaceSwitch';

createRoot(document.getElementById('root')!).render(
  <p>Vaskor Client console ({preferredView()})</p>,
);
