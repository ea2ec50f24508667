import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Session } from '../model/session';
import { AccountChooser } from './AccountChooser';
import { RunDialog } from './RunDialog';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

// Every button of the page is the page's raised white button, in the dialogs too.
function expectClassicButton(dialog: HTMLElement, name: string) {
  const button = within(dialog).getByRole('button', { name, hidden: true });
  expect(button.className).toContain('MuiButton-contained');
  expect(getComputedStyle(button).backgroundColor).toBe('rgb(255, 255, 255)');
  expect(getComputedStyle(button).textTransform).toBe('none');
}

// The chooser lies under the add dialog, hidden from the accessibility tree.
function dialogTitled(title: string): HTMLElement {
  const heading = screen.getByRole('heading', { name: title, hidden: true });
  return heading.closest('[role="dialog"]') as HTMLElement;
}

describe('dialog buttons', () => {
  it.each([
    ['Select an account:', ['Add another Account', 'Close']],
    ['Add another account', ['Cancel', 'Sign in with username and password']],
  ])('the account dialog %j has classic buttons %j', (title, names) => {
    // An empty store opens the chooser with the add dialog above it.
    render(<AccountChooser open setOpen={() => {}} notice={undefined} onSelect={() => {}} />);
    for (const name of names) expectClassicButton(dialogTitled(title), name);
  });

  it('the run dialog has classic buttons', () => {
    render(<RunDialog model={undefined} session={{} as Session} open setOpen={() => {}} />);
    for (const name of ['Submit', 'Reset', 'Close']) {
      expectClassicButton(dialogTitled('Run Simulation on Vaskor'), name);
    }
  });
});
