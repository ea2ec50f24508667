import { afterEach, describe, expect, it, vi } from 'vitest';
import { ProjectRecord } from '../../core/projectRecord';
import { FakeRunService, wireProject } from '../../../tests/support/fakeRunService';
import { cachedProjects, onProjectsChanged, openCache, readProjectsLastSync } from './cache';
import { projectRow, syncProjects, syncProjectsInBackground } from './projectSync';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const numbers = async (service: FakeRunService) =>
  (await cachedProjects(service.accountId)).map((project) => project.number).sort();

describe('projectRow', () => {
  it('writes the fields in order, with a missing title as null and the date in UTC with milliseconds', () => {
    const record = new ProjectRecord({
      ...wireProject('p7', '10071', null),
      creation_date: '2026-03-04T07:06:07.089+02:00',
    });
    const row = projectRow(record);
    expect(Object.keys(row)).toEqual([
      'id',
      'number',
      'title',
      'creation_date',
      'soft_limit',
      'hard_limit',
      'spend',
      'storage',
    ]);
    expect(row.title).toBeNull();
    expect(row.creation_date).toBe('2026-03-04T05:06:07.089Z');
    expect(new ProjectRecord(row)).toEqual(record);
  });
});

describe('syncProjects', () => {
  it.each([
    ['no creation date', null],
    ['a creation date that is not a date', 'last spring'],
  ])('stores a project with %s beside the others, its date as null', async (_name, date) => {
    const service = new FakeRunService();
    service.projects = [
      wireProject('p10042', '10042', 'Atrium'),
      { ...wireProject('p10057', '10057', 'Car park'), creation_date: date },
    ];
    await syncProjects(service.api);
    expect(await numbers(service)).toEqual(['10042', '10057']);
    const db = await openCache(service.accountId);
    expect((await db.get('projects', 'p10057')).creation_date).toBeNull();
  });

  it('replaces every cached project with the listed ones and stamps the time', async () => {
    vi.useFakeTimers({ toFake: ['Date'], now: Date.parse('2026-12-13T09:00:00Z') });
    const service = new FakeRunService();
    service.projects = ['10042', '10057', '10063', '10071'].map((n) => wireProject(`p${n}`, n, n));
    await syncProjects(service.api);
    service.projects = [wireProject('p10088', '10088', 'Logistics'), service.projects[1]];
    vi.setSystemTime(Date.parse('2026-12-13T09:05:00Z'));
    const changes = vi.fn();
    const stop = onProjectsChanged(changes);
    await syncProjects(service.api);
    stop();
    expect(await numbers(service)).toEqual(['10057', '10088']);
    const db = await openCache(service.accountId);
    expect(await db.get('projects', 'p10088')).toEqual(
      projectRow(new ProjectRecord(service.projects[0])),
    );
    expect(await readProjectsLastSync(service.accountId)).toBe(Date.parse('2026-12-13T09:05:00Z'));
    expect(changes).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['an error answer', () => new Response('"Unavailable"', { status: 503 })],
    ['a body that is not JSON', () => new Response('{"data": [', { status: 200 })],
  ])(
    'a listing that fails on a later page (%s) leaves projects and time as they were',
    async (_name, spoil) => {
      const service = new FakeRunService();
      service.projects = ['10042', '10057'].map((n) => wireProject(`p${n}`, n, n));
      await syncProjects(service.api);
      const stamp = await readProjectsLastSync(service.accountId);
      service.projects = ['1', '2', '3', '4'].map((n) => wireProject(`q${n}`, n, n));
      service.intercept = (request) => (request.query.get('cursor') === '3' ? spoil() : undefined);
      const error = vi.spyOn(console, 'error').mockImplementation(() => {});
      syncProjectsInBackground(service.api);
      await vi.waitFor(() => expect(error).toHaveBeenCalled());
      expect(error.mock.calls[0][0]).toBe('Failed to sync projects');
      expect(await numbers(service)).toEqual(['10042', '10057']);
      expect(await readProjectsLastSync(service.accountId)).toBe(stamp);
    },
  );
});
