// Opens a billing page of the service in a new window: the window is opened
// empty within the click (so that it is not blocked) and pointed at the link
// once it is made. The opened page never gets a handle on this one.

export type BillingOpenResult = 'opened' | 'no-link' | 'failed';

export async function openBillingWindow(
  makeLink: () => string | undefined | Promise<string | undefined>,
  logText: string,
): Promise<BillingOpenResult> {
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
