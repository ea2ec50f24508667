// The desktop adapter that the console's mount was given, or null when the
// console runs in a plain browser.
import { createContext, useContext } from 'react';
import type { DesktopAdapter } from '../../core/desktopAdapter';

export const DesktopAdapterContext = createContext<DesktopAdapter | null>(null);

export function useDesktopAdapter(): DesktopAdapter | null {
  return useContext(DesktopAdapterContext);
}
