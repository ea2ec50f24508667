// Test help: the reCAPTCHA script as jsdom sees it (never fetched), which a
// test lets load with a global, load without one, or fail.
import { vi } from 'vitest';

export function recaptchaScripts(): HTMLScriptElement[] {
  return [...document.head.querySelectorAll<HTMLScriptElement>('script')].filter((s) =>
    s.src.includes('/recaptcha/api.js'),
  );
}

export function lastRecaptchaScript(): HTMLScriptElement {
  const scripts = recaptchaScripts();
  const last = scripts[scripts.length - 1];
  if (last === undefined) throw new Error('no reCAPTCHA script');
  return last;
}

// Defines the global the provider's script defines and fires the load.
export function finishRecaptchaLoad(
  tokenFor = (key: string, action: string) => `${key}:${action}`,
) {
  const execute = vi.fn((key: string, options: { action: string }) =>
    Promise.resolve(tokenFor(key, options.action)),
  );
  (window as unknown as Record<string, unknown>).grecaptcha = {
    ready: (callback: () => void) => setTimeout(callback, 0),
    execute,
  };
  lastRecaptchaScript().dispatchEvent(new Event('load'));
  return execute;
}

export function failRecaptchaLoad() {
  lastRecaptchaScript().dispatchEvent(new Event('error'));
}

export function resetRecaptchaStandIn() {
  for (const script of recaptchaScripts()) script.remove();
  delete (window as unknown as Record<string, unknown>).grecaptcha;
}
