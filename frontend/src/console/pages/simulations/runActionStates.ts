// What is under way for each run: its snapshot, its stop or kill, its move
// and the project chosen to move it to. Each run keeps its own, so that
// choosing another run shows that run's actions.
import { useCallback, useState } from 'react';
import type { EndKind } from './runActions';

export interface RunActionState {
  snapshot?: boolean;
  ending?: EndKind;
  moving?: boolean;
  moveTo?: string;
}

const idle: RunActionState = {};

export function useRunActionStates(): {
  stateOf: (runId: string | undefined) => RunActionState;
  update: (runId: string, change: Partial<RunActionState>) => void;
} {
  const [states, setStates] = useState<ReadonlyMap<string, RunActionState>>(new Map());
  const stateOf = useCallback(
    (runId: string | undefined) => (runId === undefined ? idle : (states.get(runId) ?? idle)),
    [states],
  );
  const update = useCallback((runId: string, change: Partial<RunActionState>) => {
    setStates((was) => new Map(was).set(runId, { ...(was.get(runId) ?? idle), ...change }));
  }, []);
  return { stateOf, update };
}
