import { describe, expect, it } from 'vitest';
import type { Model } from '../model/model';
import type { RepKind } from './RepPanes';
import { representationFor } from './representationChoice';

type Copies = { local?: boolean; stored?: boolean; running?: boolean };

const model = ({ local = false, stored = false, running = false }: Copies) =>
  ({ hasLocal: local, hasStored: stored, hasRunning: running }) as unknown as Model;

describe('representationFor', () => {
  it.each<[RepKind, Copies, RepKind]>([
    // nothing chosen yet stays so
    ['none', { local: true, stored: true }, 'none'],
    // the kind shown before, when the model has it
    ['running', { stored: true, running: true }, 'running'],
    ['local', { local: true, stored: true }, 'local'],
    // else one it has, the service's copies first
    ['running', { local: true, stored: true }, 'stored'],
    ['stored', { local: true, running: true }, 'running'],
    ['running', { local: true }, 'local'],
    ['local', { stored: true }, 'stored'],
    ['stored', {}, 'none'],
  ])('%s for a model with %j shows %s', (shown, copies, expected) => {
    expect(representationFor(model(copies), shown)).toBe(expected);
  });
});
