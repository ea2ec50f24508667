// The list of models with their meters. Only the entries in view (and a few
// around them) are drawn, so a list of thousands of models costs what one
// screen of them does; the search has chosen the models before.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useEffect, useRef } from 'react';
import { progressPercent, type RunProgress } from '../../core/runProgress';
import { apartFromFlow, useEntryHeight, useFocusedEntryDrawn } from '../../core/windowedList';
import type { Model } from '../model/model';
import { ArchiveIcon } from './icons';

// Simulated times as FDS prints them: at most two decimals.
const simTime = new Intl.NumberFormat('en', { maximumFractionDigits: 2, useGrouping: false });

export function Meter({
  progress,
  exists,
  phase,
}: {
  progress: RunProgress | undefined;
  exists: boolean;
  phase: 'local' | 'stored' | 'running';
}) {
  const percent = progress ? Math.max(0, Math.min(100, progressPercent(progress))) : 0;
  const visible = exists || progress !== undefined;
  return (
    <div
      className={`${phase}-background meter-container`}
      style={{ visibility: visible ? 'visible' : 'hidden' }}
    >
      <div
        className={`${phase}-foreground meter-foreground`}
        style={{ width: `${Number.isFinite(percent) ? percent : 0}%`, whiteSpace: 'nowrap' }}
      >
        {progress
          ? `${simTime.format(progress.sim.last_time)}/${simTime.format(progress.sim.end_time)}`
          : ''}
      </div>
    </div>
  );
}

// The latest run closed without results: said in the place of the model's
// running meter, as it has no running copy and adds nothing to storage.
export function latestRunEnding(model: Model): string | undefined {
  const status = model.latestStatus;
  if (status === 'killed') return 'Last run killed, no results';
  if (status === 'noResults') return 'Last run ended without results';
  return undefined;
}

function LatestRunEnding({ model }: { model: Model }) {
  const text = latestRunEnding(model);
  return text === undefined ? null : (
    <div className="run-ending" title={text}>
      {text}
    </div>
  );
}

// The entry's look is the stylesheet's, so that the current and the
// deprecated mark's classes can change it.
function entryClasses(model: Model, selected: boolean, apart: boolean): string {
  const classes = ['side-list-item', 'model-entry'];
  if (selected) classes.push('current-model');
  if (model.deprecated) classes.push('deprecated');
  if (apart) classes.push('apart-from-flow');
  return classes.join(' ');
}

function ModelEntry({
  model,
  index,
  count,
  apartAt,
  measure,
  selected,
  onSelect,
}: {
  model: Model;
  // The entry's place in the whole list.
  index: number;
  count: number;
  // The entry's offset from the list's top when it is drawn out of the flow.
  apartAt: number | undefined;
  measure: (entry: HTMLElement | null) => void;
  selected: boolean;
  onSelect: (model: Model) => void;
}) {
  const bool = (value: boolean) => (value ? 'true' : 'false');
  return (
    <li
      ref={measure}
      data-index={index}
      aria-setsize={count}
      aria-posinset={index + 1}
      id={model.chid}
      data-chid={model.chid}
      data-haslocal={bool(model.hasLocal)}
      data-hass3={bool(model.hasStored)}
      data-hasec2={bool(model.hasRunning)}
      data-deprecated={bool(model.deprecated)}
      data-archived={bool(model.archived)}
      className={entryClasses(model, selected, apartAt !== undefined)}
      style={apartAt === undefined ? undefined : { top: apartAt }}
      tabIndex={0}
      onClick={() => onSelect(model)}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onSelect(model);
        }
      }}
    >
      <div>{model.archived && <ArchiveIcon aria-label="Archived" />}</div>
      <div>
        <h4 className="model-label">{model.chid}</h4>
        <Meter progress={model.local?.progress} exists={model.hasLocal} phase="local" />
        <Meter progress={model.stored?.progress} exists={model.hasStored} phase="stored" />
        <div className="running-slot">
          <Meter progress={model.running?.progress} exists={model.hasRunning} phase="running" />
          <LatestRunEnding model={model} />
        </div>
      </div>
    </li>
  );
}

// The list's own spacing (the stylesheet's `side-list` padding) and the
// entries' margins, which collapse between two entries into one.
const listPadding = 8;
const entryMargin = 5;
// An entry's height before the first one is measured: the CHID and three
// meters.
const estimatedEntryHeight = 105;
const entriesBeyondView = 6;
const modelKey = (model: Model) => model.chid;

export function ModelList({
  models,
  currentChid,
  onSelect,
}: {
  models: Model[];
  currentChid: string | undefined;
  onSelect: (model: Model) => void;
}) {
  // The list scrolls inside a view of its own: its padding, which stands for
  // the entries not drawn, would make the list itself as high as all of them.
  const viewRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const entryHeight = useEntryHeight(listRef, estimatedEntryHeight);
  const focused = useFocusedEntryDrawn(models, modelKey);
  const view = useVirtualizer({
    count: models.length,
    getScrollElement: () => viewRef.current,
    estimateSize: entryHeight.estimateSize,
    getItemKey: (index) => models[index].chid,
    overscan: entriesBeyondView,
    rangeExtractor: focused.rangeExtractor,
    gap: entryMargin,
    paddingStart: listPadding,
    // The last entry's margin below it, then the list's own padding.
    paddingEnd: 2 * entryMargin + listPadding,
    scrollMargin: listRef.current?.offsetTop ?? 0,
  });
  useEffect(() => view.measure(), [entryHeight.entryHeight, view]);
  const drawn = view.getVirtualItems();
  // The entries stay in the flow (so that the stylesheet places them as it
  // always has); the list's padding stands for the entries not drawn, above
  // and below them. An entry starts at its top margin. The focused entry,
  // kept drawn while it is far out of view, is placed apart at its offset.
  const { inFlow, apart } = apartFromFlow(drawn, focused.focusedIndex);
  const first = inFlow.at(0);
  const last = inFlow.at(-1);
  const spacing =
    first && last
      ? {
          paddingTop: first.start - view.options.scrollMargin,
          paddingBottom:
            view.getTotalSize() - (last.end - view.options.scrollMargin) - 2 * entryMargin,
        }
      : undefined;
  return (
    <div className="model-list-view" ref={viewRef}>
      <ul
        id="model-list"
        className="model-list side-list"
        ref={listRef}
        style={spacing}
        {...focused.focusHandlers}
      >
        {drawn.map((item) => {
          const { index } = item;
          const model = models[index];
          return (
            <ModelEntry
              key={model.chid}
              model={model}
              index={index}
              count={models.length}
              apartAt={item === apart ? item.start - view.options.scrollMargin : undefined}
              measure={view.measureElement}
              selected={currentChid === model.chid}
              onSelect={onSelect}
            />
          );
        })}
      </ul>
    </div>
  );
}
