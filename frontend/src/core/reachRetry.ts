// While the service cannot be reached, the client asks it again for the
// signed-in user every few seconds. Once it answers again (to that request
// or to any other), the signed-in user it then answers is handed on, so that
// a page starts again by itself.
import type { ApiClient } from './apiClient';

export const reachRetryMs = 5000;

export function retryWhileUnreachable(
  api: ApiClient,
  onAnswer: (me: Record<string, unknown>) => void,
  retryMs = reachRetryMs,
): () => void {
  let timer: ReturnType<typeof setInterval> | undefined;
  let asking = false;
  let stopped = false;
  const ask = () => {
    if (asking) return;
    asking = true;
    api.me().then(
      (me) => {
        asking = false;
        if (!stopped) onAnswer(me);
      },
      (failure: unknown) => {
        asking = false;
        console.warn('Vaskor still cannot be reached', failure);
      },
    );
  };
  const follow = () => {
    const unreachable = api.reach.reach === 'unreachable';
    if (unreachable && timer === undefined) {
      timer = setInterval(ask, retryMs);
    } else if (!unreachable && timer !== undefined) {
      clearInterval(timer);
      timer = undefined;
      ask();
    }
  };
  follow();
  const unsubscribe = api.reach.onChange(follow);
  return () => {
    stopped = true;
    unsubscribe();
    clearInterval(timer);
  };
}
