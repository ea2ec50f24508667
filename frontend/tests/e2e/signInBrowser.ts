// The user's part of the browser sign-ins, done in Chromium: open the page
// the program opened, act on it, and wait until it has posted its form back
// to the program's loopback listener.
import type { BrowserContext, Page } from 'playwright-core';

export interface Account {
  accountId: string;
  username: string;
  password: string;
}

// Opens `url`, runs `act` on the page and answers the text of the
// listener's answer to the form post that follows.
async function postBackFrom(
  context: BrowserContext,
  url: string,
  act: (page: Page) => Promise<void>,
): Promise<string> {
  const page = await context.newPage();
  try {
    await page.goto(url);
    const redirect = new URL(url).searchParams.get('redirect_uri') ?? '';
    await Promise.all([page.waitForURL((u) => u.toString().startsWith(redirect)), act(page)]);
    return (await page.textContent('body')) ?? '';
  } finally {
    await page.close();
  }
}

// The service's sign-in page: fill in the account and submit.
export function signInInBrowser(
  context: BrowserContext,
  url: string,
  account: Account,
): Promise<string> {
  return postBackFrom(context, url, async (page) => {
    await page.fill('#account_id', account.accountId);
    await page.fill('#username', account.username);
    await page.fill('#password', account.password);
    await page.click('button[type=submit]');
  });
}

// The identity platform's account picker: pick the user.
export function pickAccountInBrowser(
  context: BrowserContext,
  url: string,
  username: string,
): Promise<string> {
  return postBackFrom(context, url, (page) => page.click(`button[value="${username}"]`));
}
