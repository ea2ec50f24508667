import { afterEach, describe, expect, it } from 'vitest';
import { recaptchaScriptOrigin } from '../../../core/config';
import { forgetRecaptchaLoad, loadRecaptcha, recaptchaToken } from './recaptcha';
import {
  failRecaptchaLoad,
  finishRecaptchaLoad,
  lastRecaptchaScript,
  recaptchaScripts,
  resetRecaptchaStandIn,
} from './recaptchaStandIn';

afterEach(() => {
  forgetRecaptchaLoad();
  resetRecaptchaStandIn();
});

describe('loadRecaptcha', () => {
  it('adds one asynchronous script with the encoded site key and shares it', async () => {
    const first = loadRecaptcha('key/with spaces&=');
    const second = loadRecaptcha('key/with spaces&=');
    expect(second).toBe(first);
    expect(recaptchaScripts()).toHaveLength(1);
    const script = lastRecaptchaScript();
    expect(script.async).toBe(true);
    expect(script.src).toBe(
      `${recaptchaScriptOrigin}/recaptcha/api.js?render=key%2Fwith%20spaces%26%3D`,
    );
    finishRecaptchaLoad();
    const recaptcha = await first;
    expect(recaptcha).toBe((window as unknown as { grecaptcha: unknown }).grecaptcha);
    await loadRecaptcha('key/with spaces&=');
    expect(recaptchaScripts()).toHaveLength(1);
  });

  it('fails when the script loads without the global, and tries again afterwards', async () => {
    const first = loadRecaptcha('k');
    lastRecaptchaScript().dispatchEvent(new Event('load'));
    await expect(first).rejects.toThrow('reCAPTCHA did not load');
    const second = loadRecaptcha('k');
    expect(second).not.toBe(first);
    expect(recaptchaScripts()).toHaveLength(2);
    finishRecaptchaLoad();
    await expect(second).resolves.toBeDefined();
  });

  it('fails when the script does not load, and loads it again on the next call', async () => {
    const first = loadRecaptcha('k');
    failRecaptchaLoad();
    await expect(first).rejects.toThrow('reCAPTCHA did not load');
    const second = loadRecaptcha('k');
    expect(recaptchaScripts()).toHaveLength(2);
    failRecaptchaLoad();
    await expect(second).rejects.toThrow('reCAPTCHA did not load');
    const third = loadRecaptcha('k');
    expect(recaptchaScripts()).toHaveLength(3);
    finishRecaptchaLoad();
    await expect(third).resolves.toBeDefined();
  });
});

describe('recaptchaToken', () => {
  it('answers the token execute gives for the site key and action', async () => {
    const token = recaptchaToken('site-key', 'signup');
    const execute = finishRecaptchaLoad((key, action) => `token-${key}-${action}`);
    await expect(token).resolves.toBe('token-site-key-signup');
    expect(execute).toHaveBeenCalledWith('site-key', { action: 'signup' });
  });
});
