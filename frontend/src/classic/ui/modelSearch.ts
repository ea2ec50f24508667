// The quick search over the models: it lets through the models whose CHID
// matches the typed text and whose kinds the switches let through, before
// the list draws any of them.
import type { Model } from '../model/model';

export interface SearchSettings {
  incLocal: boolean;
  incS3: boolean;
  incEC2: boolean;
  incDeprecated: boolean;
  incArchived: boolean;
  incRegExp: boolean;
}

export const startSettings: SearchSettings = {
  incLocal: true,
  incS3: true,
  incEC2: true,
  incDeprecated: false,
  incArchived: false,
  incRegExp: true,
};

export const settingLabels: [keyof SearchSettings, string][] = [
  ['incLocal', 'Local'],
  ['incS3', 'Stored'],
  ['incEC2', 'Running'],
  ['incDeprecated', 'Deprecated'],
  ['incArchived', 'Archived'],
  ['incRegExp', 'Use Regex'],
];

// What the search reads of a model.
export type SearchedModel = Pick<
  Model,
  'chid' | 'hasLocal' | 'hasStored' | 'hasRunning' | 'deprecated' | 'archived'
>;

// A search as it was last applied: the text, taken as typed, and the
// switches' settings; and the text typed since, when it is not a valid
// expression.
export interface ModelSearch {
  text: string;
  pattern: RegExp;
  settings: SearchSettings;
  invalidText?: string;
}

export const invalidPatternText = 'Not a valid search pattern.';

export const startSearch: ModelSearch = { text: '', pattern: /(?:)/i, settings: startSettings };

export function escapeRegExp(text: string): string {
  return text.replace(/[-[\]/{}()*+?.\\^$|]/g, '\\$&');
}

// The search for the field's text and the switches' settings, or `previous`
// when it would not change. A text that is not a valid expression leaves the
// list as it was: the previous search, which notes the text so that the
// field can say so.
export function nextSearch(
  previous: ModelSearch,
  text: string,
  settings: SearchSettings,
): ModelSearch {
  if (text === previous.text && sameSettings(settings, previous.settings)) return previous;
  try {
    const pattern = new RegExp(settings.incRegExp ? text : escapeRegExp(text), 'i');
    return { text, pattern, settings: { ...settings } };
  } catch (error) {
    console.warn('not a valid search expression', error);
    return previous.invalidText === text ? previous : { ...previous, invalidText: text };
  }
}

function sameSettings(a: SearchSettings, b: SearchSettings): boolean {
  return settingLabels.every(([key]) => a[key] === b[key]);
}

function passes(model: SearchedModel, s: SearchSettings): boolean {
  const kind =
    (model.hasLocal && s.incLocal) ||
    (model.hasStored && s.incS3) ||
    (model.hasRunning && s.incEC2);
  return kind && (s.incDeprecated || !model.deprecated) && (s.incArchived || !model.archived);
}

// The models the search lets through, in their order.
export function searchModels<M extends SearchedModel>(models: M[], search: ModelSearch): M[] {
  const { pattern, settings } = search;
  return models.filter((model) => pattern.test(model.chid) && passes(model, settings));
}
