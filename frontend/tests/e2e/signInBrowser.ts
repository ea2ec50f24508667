// The user's part of the service's browser sign-in, done in Chromium: open
// the sign-in page, fill in the account, submit, and wait until the page has
// posted the token back to the program's loopback listener.
import type { BrowserContext } from 'playwright-core';

export interface Account {
  accountId: string;
  username: string;
  password: string;
}

export async function signInInBrowser(
  context: BrowserContext,
  url: string,
  account: Account,
): Promise<string> {
  const page = await context.newPage();
  try {
    await page.goto(url);
    await page.fill('#account_id', account.accountId);
    await page.fill('#username', account.username);
    await page.fill('#password', account.password);
    const redirect = new URL(url).searchParams.get('redirect_uri') ?? '';
    await Promise.all([
      page.waitForURL((u) => u.toString().startsWith(redirect)),
      page.click('button[type=submit]'),
    ]);
    return (await page.textContent('body')) ?? '';
  } finally {
    await page.close();
  }
}
