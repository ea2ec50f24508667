import { describe, expect, it } from 'vitest';
import { apiBaseUrl } from '../../core/apiBase';
import {
  apiBase,
  consoleSiteUrl,
  loginUrl,
  logoutUrl,
  microsoftLoginUrl,
  recaptchaSiteKey,
  signupUrl,
} from './serviceAddresses';

describe('service addresses', () => {
  it.each([
    ['apiBase', apiBase(), apiBaseUrl],
    ['logoutUrl', logoutUrl(), `${apiBaseUrl}/logout`],
    ['loginUrl', loginUrl(), `${apiBaseUrl}/login`],
    ['signupUrl', signupUrl(), `${apiBaseUrl}/signup`],
    ['microsoftLoginUrl', microsoftLoginUrl(), `${apiBaseUrl}/mslogin`],
    [
      'microsoftLoginUrl(/workspace)',
      microsoftLoginUrl('/workspace'),
      `${apiBaseUrl}/mslogin?redirect_to=%2Fworkspace`,
    ],
    [
      'microsoftLoginUrl with a query',
      microsoftLoginUrl('https://console.example/a?b=c&d'),
      `${apiBaseUrl}/mslogin?redirect_to=https%3A%2F%2Fconsole.example%2Fa%3Fb%3Dc%26d`,
    ],
  ])('%s', (_name, actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('the console site is an origin without a path', () => {
    expect(new URL(consoleSiteUrl()).origin).toBe(consoleSiteUrl());
  });

  it('the reCAPTCHA site key is 40 letters, digits or underscores', () => {
    expect(recaptchaSiteKey()).toMatch(/^[A-Za-z0-9_]{40}$/);
  });
});
