// The quick search over the rendered model list: it hides the entries whose
// CHID does not match or whose kind is switched off.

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

export interface SearchEntry {
  element: HTMLElement;
  chid: string;
  hasLocal: boolean;
  hasS3: boolean;
  hasEC2: boolean;
  isArchived: boolean;
  isDeprecated: boolean;
}

function flag(element: HTMLElement, name: string): boolean {
  return element.getAttribute(`data-${name}`)?.toLowerCase() === 'true';
}

export function escapeRegExp(text: string): string {
  return text.replace(/[-[\]/{}()*+?.\\^$|]/g, '\\$&');
}

export class ModelSearch {
  readonly list: HTMLElement;
  readonly field: HTMLInputElement;
  readonly stat: HTMLElement | null;
  settings: SearchSettings = { ...startSettings };
  entries: SearchEntry[] = [];

  constructor(list: HTMLElement | null, field: HTMLInputElement, stat: HTMLElement | null) {
    if (!list) throw new Error('search initialisation failed (no model_list)');
    this.list = list;
    this.field = field;
    this.stat = stat;
    this.reInit();
    this.#showStat(this.entries.length);
  }

  reInit(): void {
    this.entries = [...this.list.querySelectorAll('li')].map((element) => ({
      element,
      chid: element.id,
      hasLocal: flag(element, 'haslocal'),
      hasS3: flag(element, 'hass3'),
      hasEC2: flag(element, 'hasec2'),
      isArchived: flag(element, 'archived'),
      isDeprecated: flag(element, 'deprecated'),
    }));
  }

  updateSetting(settings: SearchSettings): void {
    this.settings = { ...settings };
    this.quickSearch();
  }

  #passes(entry: SearchEntry): boolean {
    const s = this.settings;
    const kind =
      (entry.hasLocal && s.incLocal) || (entry.hasS3 && s.incS3) || (entry.hasEC2 && s.incEC2);
    return kind && (s.incDeprecated || !entry.isDeprecated) && (s.incArchived || !entry.isArchived);
  }

  quickSearch(): void {
    const text = this.field.value;
    let pattern: RegExp;
    try {
      pattern = new RegExp(this.settings.incRegExp ? text : escapeRegExp(text), 'i');
    } catch (error) {
      console.warn('not a valid search expression', error);
      return;
    }
    let shown = 0;
    for (const entry of this.entries) {
      const show = pattern.test(entry.chid) && this.#passes(entry);
      entry.element.classList.toggle('hide-model-entry', !show);
      if (show) shown += 1;
    }
    this.#showStat(shown);
  }

  #showStat(shown: number): void {
    if (this.stat) this.stat.textContent = `${shown}/${this.entries.length}`;
  }
}
