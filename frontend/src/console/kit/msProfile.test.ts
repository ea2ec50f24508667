import { describe, expect, it } from 'vitest';
import { msProfile } from './msProfile';

describe('msProfile', () => {
  it.each([
    [
      { job_title: 'Fire engineer', photo: 'data:image/png;base64,AA' },
      { jobTitle: 'Fire engineer', photo: 'data:image/png;base64,AA' },
    ],
    [{ job_title: null, photo: null }, {}],
    [{ job_title: 'Lead' }, { jobTitle: 'Lead' }],
    [
      { photo: 'https://example.com/p.jpg', job_title: null },
      { photo: 'https://example.com/p.jpg' },
    ],
    [null, {}],
  ])('%j', (user, profile) => {
    expect(msProfile(user)).toStrictEqual(profile);
  });
});
