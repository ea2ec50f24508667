// Which representation the detail area shows when another model is chosen:
// the kind shown before when the new model has it, else one that it has, so
// that a model is never shown through a copy it does not have.
import type { Model } from '../model/model';
import type { RepKind } from './RepPanes';

type Kind = Exclude<RepKind, 'none'>;

const has: Record<Kind, (model: Model) => boolean> = {
  local: (model) => model.hasLocal,
  stored: (model) => model.hasStored,
  running: (model) => model.hasRunning,
};

// The service's copies first: they have the charts and the logs.
const fallback: Kind[] = ['stored', 'running', 'local'];

export function representationFor(model: Model, shown: RepKind): RepKind {
  // nothing chosen yet: the user chooses
  if (shown === 'none') return 'none';
  if (has[shown](model)) return shown;
  return fallback.find((kind) => has[kind](model)) ?? 'none';
}
