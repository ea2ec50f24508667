import { describe, expect, it } from 'vitest';
import { readableTarget, redirectPath } from './redirectPath';

const origin = 'https://console.vaskor.online';

describe('redirectPath', () => {
  it.each([
    ['a path on the page origin', `${origin}/dashboard`, '/dashboard'],
    [
      'path, query and fragment kept',
      `${origin}/projects?sort=name#top`,
      '/projects?sort=name#top',
    ],
    ['a relative path', '/billing?x=1', '/billing?x=1'],
    ['a relative path without a slash', 'users', '/users'],
    ['no target', undefined, '/workspace'],
    ['null target', null, '/workspace'],
    ['another origin', 'https://evil.example/dashboard', '/workspace'],
    ['the same host on another port', 'https://console.vaskor.online:8443/dashboard', '/workspace'],
    ['the same host over http', 'http://console.vaskor.online/dashboard', '/workspace'],
    ['a protocol-relative target', '//evil.example/dashboard', '/workspace'],
    ['a protocol-relative target with backslashes', '/\\evil.example/dashboard', '/workspace'],
    ['a javascript: target', 'javascript:alert(1)', '/workspace'],
    ['a JavaScript: target in capitals', 'JavaScript:alert(document.cookie)', '/workspace'],
    ['a data: target', 'data:text/html,<script>alert(1)</script>', '/workspace'],
    ['an unreadable target', 'http://[::1', '/workspace'],
    ['an unreadable port', `${origin}:99999/x`, '/workspace'],
  ])('%s', (_case, target, expected) => {
    expect(redirectPath(target, origin)).toBe(expected);
  });

  it("reads the console site's target as foreign from the desktop program's origin", () => {
    expect(redirectPath(`${origin}/dashboard`, 'vaskor://localhost')).toBe('/workspace');
  });

  it("uses the page's own origin by default", () => {
    expect(redirectPath(`${window.location.origin}/storage#a`)).toBe('/storage#a');
    expect(redirectPath('https://evil.example/storage')).toBe('/workspace');
  });
});

describe('readableTarget', () => {
  it.each([
    [`${origin}/dashboard`, `${origin}/dashboard`],
    ['http://[::1', undefined],
    [undefined, undefined],
    [null, undefined],
  ])('%s gives %s', (target, expected) => {
    expect(readableTarget(target, origin)).toBe(expected);
  });
});
