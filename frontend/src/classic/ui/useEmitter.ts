// Redraws a component whenever one of the classic model's emitters fires.
import { useEffect, useReducer } from 'react';
import type { Emitter } from '../model/emitter';

export function useEmitter<S>(emitter: Emitter<S> | undefined): number {
  const [count, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => emitter?.attach(() => bump()), [emitter]);
  return count;
}
