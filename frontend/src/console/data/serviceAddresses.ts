// The console's service addresses. The hosts and the site key are build
// settings (src/core/config.ts); everything else is fixed below the API base.
import { apiBaseUrl } from '../../core/apiBase';
import { consoleSiteOrigin, recaptchaSiteKey as recaptchaSiteKeySetting } from '../../core/config';

export function apiBase(): string {
  return apiBaseUrl;
}

export function consoleSiteUrl(): string {
  return consoleSiteOrigin;
}

// The service's web console's own sign-up page, opened outside the program.
export function consoleSignUpPageUrl(): string {
  return `${consoleSiteUrl()}/signup`;
}

export function logoutUrl(): string {
  return `${apiBase()}/logout`;
}

export function loginUrl(): string {
  return `${apiBase()}/login`;
}

export function signupUrl(): string {
  return `${apiBase()}/signup`;
}

export function microsoftLoginUrl(redirectTo?: string): string {
  const url = `${apiBase()}/mslogin`;
  return redirectTo === undefined ? url : `${url}?redirect_to=${encodeURIComponent(redirectTo)}`;
}

export function recaptchaSiteKey(): string {
  return recaptchaSiteKeySetting;
}
