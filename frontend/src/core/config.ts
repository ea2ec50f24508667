// Deployment settings of the pages. Each has one default; a build can replace
// it through a Vite environment variable (a local build points them at the
// fake service on 127.0.0.1).
import { defaultApiHostOrigin } from './deploymentDefaults';

function setting(value: string | undefined, fallback: string): string {
  return value !== undefined && value !== '' ? value : fallback;
}

// Origin of the service's API host (scheme, host and port, no path).
export const apiHostOrigin: string = setting(
  import.meta.env.VITE_VASKOR_API_ORIGIN,
  defaultApiHostOrigin,
);

// Origin of the maker's web site (sign-in, distributions, releases).
export const webSiteOrigin: string = setting(
  import.meta.env.VITE_VASKOR_WEB_ORIGIN,
  'https://vaskor.com',
);

// Origin of the service's web console site (the console's own sign-in page
// sends the user back there).
export const consoleSiteOrigin: string = setting(
  import.meta.env.VITE_VASKOR_CONSOLE_ORIGIN,
  'https://console.vaskor.online',
);

// The service's public reCAPTCHA v3 site key (the console's sign-up page).
export const recaptchaSiteKey: string = setting(
  import.meta.env.VITE_VASKOR_RECAPTCHA_SITE_KEY,
  '6LcV4sk0rC0ns0leS1gnUpS1teKey_00000000aa',
);

// Origin of the host that serves the reCAPTCHA script (the console's sign-up
// page loads /recaptcha/api.js from it).
export const recaptchaScriptOrigin: string = setting(
  import.meta.env.VITE_VASKOR_RECAPTCHA_ORIGIN,
  'https://www.google.com',
);
