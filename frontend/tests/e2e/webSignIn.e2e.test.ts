// The console's own sign-in page in headless Chromium against the fake
// service, as the program opens it: the stored sign-in's token no longer
// works, so the console asks for a password sign-in; after it the console
// asks with the token of the new sign-in only, the one the shell is handed
// too. A stale header left behind would send the user back to the sign-in
// page.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { artifacts, openSignedInConsole, signInOnlyShell, startConsoleSite } from './testPages';
import type { ConsoleSite } from './testPages';

const password = 'web-sign-in-password';
let journey: ConsoleSite;

beforeAll(async () => {
  journey = await startConsoleSite('console-page', signInOnlyShell);
  const alice = journey.service.state.users.find((u) => u.username === 'alice');
  Object.assign(alice ?? {}, { password });
});

afterAll(() => journey?.close());

describe('the console sign-in page in the program', () => {
  it('signs in with a password over a stale stored token and stays signed in', async () => {
    const { browser, site, service, alice } = journey;
    // A token the service no longer takes (it has expired).
    const user = service.state.users.find((u) => u.username === 'alice')!;
    const { tokens } = service as unknown as {
      tokens: { sign(claims: object, lifetimeSeconds: number): string };
    };
    const staleToken = tokens.sign({ sub: user.id, account_id: user.account_id }, -60);
    const stale = {
      ...alice,
      storage: Object.fromEntries(
        Object.entries(alice.storage).map(([key, value]) => [
          key,
          value.replace(alice.token, staleToken),
        ]),
      ),
    };
    const page = await openSignedInConsole(browser, site, stale, '/dashboard');
    await page.getByRole('heading', { name: 'Sign in' }).waitFor({ timeout: 30_000 });
    const sent: string[] = [];
    page.on('request', (request) => {
      const header = request.headers().authorization;
      if (request.url().startsWith(service.origin) && header !== undefined) sent.push(header);
    });
    await page.getByLabel('Account ID').fill(service.state.org.account_id);
    await page.getByLabel('Username').fill('alice');
    await page.getByLabel('Password').fill(password);
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('button', { name: 'Sync now' }).waitFor({ timeout: 30_000 });
    await page.getByText('Alice Harrow').first().waitFor({ timeout: 30_000 });
    expect(new URL(page.url()).hash).toMatch(/^#\/workspace/);
    expect(sent.length).toBeGreaterThan(0);
    expect(sent.filter((header) => !header.startsWith('Bearer pwd:'))).toEqual([]);
    await page.screenshot({ path: join(artifacts, 'web-sign-in-after-stale-token.png') });
    await page.close();
  });

  it('runs no script from outside the program on its pages, and leads to sign-up in the browser', async () => {
    const { browser, site, service, alice } = journey;
    const page = await openSignedInConsole(browser, site, alice, '/login');
    await page.getByRole('heading', { name: 'Sign in' }).waitFor({ timeout: 30_000 });
    const signUp = page.getByRole('link', { name: 'Create an account' });
    expect(await signUp.getAttribute('href')).toBe(`${service.origin}/signup`);
    expect(await signUp.getAttribute('target')).toBe('_blank');
    // The service's script host answers /recaptcha/api.js: the policy refuses it.
    const outcome = await page.evaluate(
      (src) =>
        new Promise<string>((resolve) => {
          document.addEventListener('securitypolicyviolation', (event) =>
            resolve(`refused by ${event.effectiveDirective}`),
          );
          const script = document.createElement('script');
          script.src = src;
          script.onload = () => resolve('loaded');
          document.head.appendChild(script);
        }),
      `${service.origin}/recaptcha/api.js?render=key`,
    );
    expect(outcome).toBe('refused by script-src-elem');
    expect(await page.evaluate(() => 'grecaptcha' in window)).toBe(false);
    await page.close();
  });
});
