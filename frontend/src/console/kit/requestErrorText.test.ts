import { describe, expect, it } from 'vitest';
import { processError } from '../../core/serviceErrors';
import { requestErrorText, unreachableText } from './requestErrorText';

const errorDocument = (entries: object[]) => ({ errors: entries });

describe('requestErrorText', () => {
  it.each([
    ['a text', 'failed', undefined],
    ['nothing', undefined, undefined],
    ['a plain object', { message: 'x' }, undefined],
    [
      'detail of the first error entry',
      new Error('ProjectNotFound', {
        cause: errorDocument([
          { code: 'ProjectNotFound', title: 'Not found', detail: 'No project 42.' },
          { code: 'Other', detail: 'ignored' },
        ]),
      }),
      'No project 42.',
    ],
    [
      'title when the detail is empty',
      new Error('Forbidden', {
        cause: errorDocument([{ code: 'Forbidden', title: 'Forbidden', detail: '' }]),
      }),
      'Forbidden',
    ],
    [
      'message when the entry has neither',
      new Error('Conflict', { cause: errorDocument([{ code: 'Conflict' }]) }),
      'Conflict',
    ],
    [
      'cause that is no error document',
      new Error('Bad', { cause: { errors: [{ detail: 'no code' }] } }),
      'Bad',
    ],
    ['failed fetch', new TypeError('Failed to fetch'), unreachableText],
    [
      'network error',
      new TypeError('NetworkError when attempting to fetch resource.'),
      unreachableText,
    ],
    ['load failed', new TypeError('Load failed'), unreachableText],
    [
      'other type error',
      new TypeError("Cannot read properties of undefined (reading 'x')"),
      "Cannot read properties of undefined (reading 'x')",
    ],
    ['network in a plain error', new Error('network down'), 'network down'],
    [
      '502 with an HTML page',
      new Error('502: Bad Gateway: <html>\n<head><title>502 Bad Gateway</title></head></html>'),
      '502: Bad Gateway',
    ],
    [
      'status line with spaces before the page',
      new Error('503: Service Unavailable:   \n<!DOCTYPE html><html></html>'),
      '503: Service Unavailable',
    ],
    [
      'status line with a text body',
      new Error('500: Internal Server Error: boom'),
      '500: Internal Server Error: boom',
    ],
    ['object message', new Error('[object Object]'), undefined],
    ['empty message', new Error(''), undefined],
    ['plain message', new Error('no account id'), 'no account id'],
  ])('%s', (_name, error, text) => {
    expect(requestErrorText(error)).toBe(text);
  });

  it('answers the status line of a failed answer whose body is an HTML page', async () => {
    const response = new Response('<html><body><h1>502 Bad Gateway</h1></body></html>', {
      status: 502,
      statusText: 'Bad Gateway',
    });
    expect(requestErrorText(await processError(response))).toBe('502: Bad Gateway');
  });

  it('answers the detail of a failed answer with an error document', async () => {
    const body = {
      errors: [{ status: '422', code: 'InvalidNumber', detail: 'Numbers have no spaces.' }],
    };
    const response = new Response(JSON.stringify(body), {
      status: 422,
      statusText: 'Unprocessable',
    });
    expect(requestErrorText(await processError(response))).toBe('Numbers have no spaces.');
  });
});
