// reCAPTCHA v3: one script load per page, shared by every token request; a
// failed load is forgotten so that the next request loads it again.
import { recaptchaScriptOrigin } from '../../../core/config';

export interface Recaptcha {
  ready(callback: () => void): void;
  execute(siteKey: string, options: { action: string }): Promise<string>;
}

export const recaptchaLoadFailedText = 'reCAPTCHA did not load';

let shared: Promise<Recaptcha> | undefined;

function globalRecaptcha(): Recaptcha | undefined {
  return (window as unknown as { grecaptcha?: Recaptcha }).grecaptcha;
}

export function loadRecaptcha(siteKey: string): Promise<Recaptcha> {
  if (shared !== undefined) return shared;
  const loading = new Promise<Recaptcha>((resolve, reject) => {
    // forgotten at once, so that a call made right after the failure loads again
    const fail = () => {
      if (shared === loading) shared = undefined;
      reject(new Error(recaptchaLoadFailedText));
    };
    const script = document.createElement('script');
    script.async = true;
    script.src = `${recaptchaScriptOrigin}/recaptcha/api.js?render=${encodeURIComponent(siteKey)}`;
    script.onload = () => {
      const recaptcha = globalRecaptcha();
      if (recaptcha === undefined) fail();
      else recaptcha.ready(() => resolve(recaptcha));
    };
    script.onerror = fail;
    document.head.appendChild(script);
  });
  shared = loading;
  return loading;
}

export async function recaptchaToken(siteKey: string, action: string): Promise<string> {
  const recaptcha = await loadRecaptcha(siteKey);
  return recaptcha.execute(siteKey, { action });
}

// Forgets the shared load (tests start each page afresh).
export function forgetRecaptchaLoad(): void {
  shared = undefined;
}
