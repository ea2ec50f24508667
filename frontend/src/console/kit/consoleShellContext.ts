// What the page around the console offers it: the switch back to the classic
// interface, when there is one.
import { createContext, useContext } from 'react';

export interface ConsoleShell {
  onSwitchToClassic?: () => void;
}

export const ConsoleShellContext = createContext<ConsoleShell>({});

export function useConsoleShell(): ConsoleShell {
  return useContext(ConsoleShellContext);
}
