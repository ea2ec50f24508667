// A file dropped outside a drop zone would make the browser open it in place
// of the console. While mounted, this cancels any file drag-over or drop that
// reached the window without an element handling it.
import { useEffect } from 'react';

function carriesFiles(event: DragEvent): boolean {
  const types = event.dataTransfer?.types;
  return types !== undefined && Array.from(types).includes('Files');
}

function refuseUnhandledFileDrop(event: DragEvent): void {
  if (event.defaultPrevented || !carriesFiles(event)) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
}

export function useBlockFileDrops(): void {
  useEffect(() => {
    window.addEventListener('dragover', refuseUnhandledFileDrop);
    window.addEventListener('drop', refuseUnhandledFileDrop);
    return () => {
      window.removeEventListener('dragover', refuseUnhandledFileDrop);
      window.removeEventListener('drop', refuseUnhandledFileDrop);
    };
  }, []);
}
