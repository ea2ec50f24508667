// Opens a billing page of the service: the billing management site, an
// invoice's payment page or receipt, or its PDF.
//
// In the program the page's requests carry the session's bearer token, which
// a browser window would not: the shell asks for the link with it and hands
// what the link leads to (the billing provider's page, the PDF) to the
// desktop. On the web the session cookie goes along, so a new window is
// opened empty within the click (so that it is not blocked) and pointed at
// the link once it is made; the opened page never gets a handle on this one.
import { invoke, shellAvailable } from '../../../core/shell';

export type BillingOpenResult = 'opened' | 'no-link' | 'failed';

type MakeLink = () => string | undefined | Promise<string | undefined>;

async function openInProgram(makeLink: MakeLink, logText: string): Promise<BillingOpenResult> {
  try {
    const link = await makeLink();
    if (link === undefined || link === '') return 'no-link';
    await invoke('open_billing_link', { url: link });
    return 'opened';
  } catch (error) {
    console.error(logText, error);
    return 'failed';
  }
}

async function openInWindow(makeLink: MakeLink, logText: string): Promise<BillingOpenResult> {
  const opened = window.open('', '_blank');
  if (opened !== null) opened.opener = null;
  let link: string | undefined;
  try {
    link = await makeLink();
  } catch (error) {
    opened?.close();
    console.error(logText, error);
    return 'failed';
  }
  if (link === undefined || link === '') {
    opened?.close();
    return 'no-link';
  }
  if (opened !== null) opened.location.href = link;
  return 'opened';
}

export function openBillingPage(makeLink: MakeLink, logText: string): Promise<BillingOpenResult> {
  return shellAvailable() ? openInProgram(makeLink, logText) : openInWindow(makeLink, logText);
}
