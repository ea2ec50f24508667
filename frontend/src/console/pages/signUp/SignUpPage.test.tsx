import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { desktopAdapter } from '../../../core/desktopAdapter';
import { consoleSignUpPageUrl, recaptchaSiteKey, signupUrl } from '../../data/serviceAddresses';
import { DesktopAdapterContext } from '../../kit/desktopAdapterContext';
import { forgetRecaptchaLoad } from './recaptcha';
import {
  failRecaptchaLoad,
  finishRecaptchaLoad,
  recaptchaScripts,
  resetRecaptchaStandIn,
} from './recaptchaStandIn';
import { SignUpPage } from './SignUpPage';

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function show() {
  render(
    <MemoryRouter initialEntries={['/signup']}>
      <Routes>
        <Route path="/signup" element={<SignUpPage />} />
        <Route path="*" element={<p>elsewhere</p>} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}

function fill(company: string, username: string, email: string) {
  fireEvent.change(screen.getByLabelText('Company name'), { target: { value: company } });
  fireEvent.change(screen.getByLabelText('Your username'), { target: { value: username } });
  fireEvent.change(screen.getByLabelText('Your email'), { target: { value: email } });
}

const submit = () => fireEvent.click(screen.getByRole('button', { name: 'Create account' }));

function fieldsAre(company: string, username: string, email: string) {
  expect(screen.getByLabelText<HTMLInputElement>('Company name').value).toBe(company);
  expect(screen.getByLabelText<HTMLInputElement>('Your username').value).toBe(username);
  expect(screen.getByLabelText<HTMLInputElement>('Your email').value).toBe(email);
}

let fetchMock: ReturnType<typeof vi.fn>;

function answer(...results: (Response | Error)[]) {
  fetchMock = vi.fn(() => {
    const next = results.shift() ?? new Error('no more answers');
    return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
  });
  vi.stubGlobal('fetch', fetchMock);
}

beforeEach(() => {
  forgetRecaptchaLoad();
  resetRecaptchaStandIn();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('SignUpPage', () => {
  it('loads reCAPTCHA on opening, posts the trimmed fields with the token and says where the details went', async () => {
    answer(new Response('', { status: 201 }));
    show();
    expect(recaptchaScripts()).toHaveLength(1);
    const execute = finishRecaptchaLoad(() => 'token-1');
    fill(' Harbour Fire ', ' admin ', ' admin@example.com ');
    submit();
    await screen.findByRole('heading', { name: 'Account created' });
    expect(execute).toHaveBeenCalledWith(recaptchaSiteKey(), { action: 'signup' });
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toBe(signupUrl());
    expect(init.method).toBe('POST');
    expect(init.credentials).toBe('omit');
    expect(init.headers).toEqual({ 'Content-Type': 'application/x-www-form-urlencoded' });
    expect(init.body).toBe(
      'companyname=Harbour+Fire&admin_username=admin&admin_email=admin%40example.com&g-recaptcha-response=token-1',
    );
    screen.getByText(
      'We’ve emailed admin@example.com your account ID, username and a temporary password to sign in with.',
    );
    fireEvent.click(screen.getByRole('link', { name: 'Go to sign in' }));
    expect(screen.getByTestId('where').textContent).toBe('/login');
  });

  it.each([':', '?', '/', '&', '!', '='])(
    'refuses a user name holding %s before any request or token',
    async (character) => {
      answer(new Response('', { status: 201 }));
      show();
      const execute = finishRecaptchaLoad();
      fill('Co', `ad${character}min`, 'a@b.co');
      submit();
      expect((await screen.findByRole('alert')).textContent).toBe(
        "Usernames can't contain any of : ? / & ! =",
      );
      expect(fetchMock).not.toHaveBeenCalled();
      expect(execute).not.toHaveBeenCalled();
      fieldsAre('Co', `ad${character}min`, 'a@b.co');
    },
  );

  it.each([
    [
      'a refusal with its text',
      new Response('  Company name taken \n', { status: 409 }),
      'Company name taken',
    ],
    [
      'a refusal without text',
      new Response(' ', { status: 400 }),
      'Sign up failed (400). Please try again.',
    ],
    [
      'a 500 without a body',
      new Response(null, { status: 500 }),
      'Sign up failed (500). Please try again.',
    ],
    [
      'no answer',
      new TypeError('Failed to fetch'),
      'Could not reach Vaskor. Check your connection.',
    ],
  ])('shows %s in the alert line and keeps the form', async (_case, result, text) => {
    answer(result);
    show();
    finishRecaptchaLoad();
    fill('Co', 'admin', 'a@b.co');
    submit();
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    fieldsAre('Co', 'admin', 'a@b.co');
    expect(screen.getByRole('button', { name: 'Create account' })).toHaveProperty(
      'disabled',
      false,
    );
  });

  it('loads the script once over several attempts', async () => {
    answer(new Response('no', { status: 400 }), new Response('', { status: 200 }));
    show();
    const execute = finishRecaptchaLoad();
    fill('Co', 'admin', 'a@b.co');
    submit();
    await screen.findByRole('alert');
    submit();
    await screen.findByRole('heading', { name: 'Account created' });
    expect(execute).toHaveBeenCalledTimes(2);
    expect(recaptchaScripts()).toHaveLength(1);
  });

  it('shows a reCAPTCHA that did not load, and loads it again on the next attempt', async () => {
    answer(new Response('', { status: 200 }));
    show();
    failRecaptchaLoad();
    fill('Co', 'admin', 'a@b.co');
    submit();
    // the failed load is forgotten: this attempt loads the script again
    await waitFor(() => expect(recaptchaScripts()).toHaveLength(2));
    failRecaptchaLoad();
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Could not load reCAPTCHA. Check your connection.',
    );
    expect(fetchMock).not.toHaveBeenCalled();
    fieldsAre('Co', 'admin', 'a@b.co');
    submit();
    await waitFor(() => expect(recaptchaScripts()).toHaveLength(3));
    expect(screen.getByRole('button', { name: 'Creating account…' })).toHaveProperty(
      'disabled',
      true,
    );
    finishRecaptchaLoad();
    await screen.findByRole('heading', { name: 'Account created' });
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });
});

describe('SignUpPage links', () => {
  const outside = (name: string, href: string) => {
    const link = screen.getByRole('link', { name });
    expect([
      link.getAttribute('href'),
      link.getAttribute('target'),
      link.getAttribute('rel'),
    ]).toEqual([href, '_blank', 'noopener noreferrer']);
  };

  it('open Google’s policies outside the page', () => {
    show();
    outside('Privacy Policy', 'https://policies.google.com/privacy');
    outside('Terms of Service', 'https://policies.google.com/terms');
  });

  it('in the program, load no reCAPTCHA and lead to the sign-up in the browser', async () => {
    render(
      <DesktopAdapterContext.Provider value={desktopAdapter}>
        <MemoryRouter initialEntries={['/signup']}>
          <SignUpPage />
        </MemoryRouter>
      </DesktopAdapterContext.Provider>,
    );
    outside('Create an account in your browser', consoleSignUpPageUrl());
    expect(screen.queryByLabelText('Company name')).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(recaptchaScripts()).toEqual([]);
  });
});
