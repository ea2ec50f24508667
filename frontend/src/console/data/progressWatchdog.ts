// Runs a long piece of work and abandons it when it stops reporting progress.

export const noProgressLimitMs = 60000;
export const noProgressMessage = 'Run sync made no progress for 60s, so it was abandoned';

export interface ProgressControl {
  progress: () => void;
  signal: AbortSignal;
}

// Rejects with "Run sync made no progress for 60s, so it was abandoned" when
// `progress` has not been called for 60 s; the work is aborted through its
// signal and stops at its next check of it.
export function withProgressWatchdog<T>(
  work: (control: ProgressControl) => Promise<T>,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const controller = new AbortController();
    let timer: ReturnType<typeof setTimeout> | undefined;
    let settled = false;
    const expire = () => {
      settled = true;
      const error = new Error(noProgressMessage);
      controller.abort(error);
      reject(error);
    };
    const arm = () => {
      if (settled) return;
      clearTimeout(timer);
      timer = setTimeout(expire, noProgressLimitMs);
    };
    arm();
    let outcome: Promise<T>;
    try {
      outcome = work({ progress: arm, signal: controller.signal });
    } catch (error) {
      outcome = Promise.reject(error);
    }
    outcome.then(
      (value) => {
        settled = true;
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        settled = true;
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}
