// The model pane: header, resynchronisation, quick search, adding a local
// model, the background refresh and the list of models with their meters.
import { CircularProgress, FormControlLabel, Switch, TextField } from '@mui/material';
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { progressPercent, type RunProgress } from '../../core/runProgress';
import type { Model } from '../model/model';
import type { Session } from '../model/session';
import { ClassicButton } from './ClassicButton';
import { ArchiveIcon } from './icons';
import { ModelSearch, settingLabels, startSettings, type SearchSettings } from './modelSearch';
import { useEmitter } from './useEmitter';

export const refreshIntervalMs = 60000;

const chidOrder = new Intl.Collator();

export function orderedModels(models: Map<string, Model>): Model[] {
  return [...models.values()].sort((a, b) => chidOrder.compare(a.chid, b.chid));
}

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

// The entry's look is the stylesheet's, so that the search's and the
// deprecated mark's classes can change it.
function entryClasses(model: Model, selected: boolean): string {
  const classes = ['side-list-item', 'model-entry'];
  if (selected) classes.push('current-model');
  if (model.deprecated) classes.push('deprecated');
  return classes.join(' ');
}

function ModelEntry({
  model,
  selected,
  onSelect,
  afterRender,
}: {
  model: Model;
  selected: boolean;
  onSelect: (model: Model) => void;
  afterRender: () => void;
}) {
  const version = useEmitter(model.updated);
  useLayoutEffect(afterRender, [afterRender, version, selected]);
  const bool = (value: boolean) => (value ? 'true' : 'false');
  return (
    <li
      id={model.chid}
      data-chid={model.chid}
      data-haslocal={bool(model.hasLocal)}
      data-hass3={bool(model.hasStored)}
      data-hasec2={bool(model.hasRunning)}
      data-deprecated={bool(model.deprecated)}
      data-archived={bool(model.archived)}
      className={entryClasses(model, selected)}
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
        <Meter progress={model.running?.progress} exists={model.hasRunning} phase="running" />
      </div>
    </li>
  );
}

export function SearchPanel({
  listRef,
  models,
  searchRef,
}: {
  listRef: React.RefObject<HTMLUListElement | null>;
  models: Model[];
  searchRef: React.RefObject<ModelSearch | undefined>;
}) {
  const fieldRef = useRef<HTMLInputElement>(null);
  const statRef = useRef<HTMLSpanElement>(null);
  const [settings, setSettings] = useState<SearchSettings>(startSettings);

  useLayoutEffect(() => {
    // The list follows this panel and is attached after it on the first draw.
    if (!fieldRef.current || !listRef.current) return;
    let search = searchRef.current;
    if (!search) {
      try {
        search = new ModelSearch(listRef.current, fieldRef.current, statRef.current);
        searchRef.current = search;
      } catch (error) {
        console.error(error);
        return;
      }
    }
    search.reInit();
    search.updateSetting(settings);
  }, [models, settings, listRef, searchRef]);

  return (
    <div className="search-panel">
      <TextField
        size="small"
        placeholder="Search"
        fullWidth
        slotProps={{ htmlInput: { id: 'search', ref: fieldRef } }}
        onKeyUp={() => searchRef.current?.quickSearch()}
      />
      <div className="search-switches">
        {settingLabels.map(([key, label]) => (
          <FormControlLabel
            key={key}
            label={label}
            control={
              <Switch
                size="small"
                checked={settings[key]}
                onChange={(event) => setSettings({ ...settings, [key]: event.target.checked })}
              />
            }
          />
        ))}
        <span id="stat" ref={statRef} />
      </div>
    </div>
  );
}

export interface ModelPaneProps {
  session: Session | undefined;
  loading: boolean;
  currentModel: Model | undefined;
  onSelectModel: (model: Model) => void;
  onModelMenu: (model: Model) => void;
  refreshMs?: number;
}

export function ModelPane({
  session,
  loading,
  currentModel,
  onSelectModel,
  onModelMenu,
  refreshMs = refreshIntervalMs,
}: ModelPaneProps) {
  const [models, setModels] = useState<Model[]>([]);
  const [marker, setMarker] = useState(0);
  const [reads, setReads] = useState(0);
  const [adding, setAdding] = useState(false);
  const listRef = useRef<HTMLUListElement>(null);
  const searchRef = useRef<ModelSearch | undefined>(undefined);
  useEmitter(session?.mList.updated);
  const currentRef = useRef(currentModel);
  currentRef.current = currentModel;

  useEffect(() => {
    if (!session) {
      setModels([]);
      return;
    }
    let live = true;
    session.mList
      .models()
      .then((map) => {
        if (!live) return;
        // The selected model follows what was read: the frame and its panes
        // keep the object they hold, which takes the fresh reading's state.
        const current = currentRef.current;
        const fresh = current && map.get(current.chid);
        if (current && fresh && current.session === session) {
          current.refreshFrom(fresh);
          map.set(current.chid, current);
        }
        setModels(orderedModels(map));
      })
      .catch((error: unknown) => console.error('could not read the models', error));
    return () => {
      live = false;
    };
  }, [session, marker, reads, loading]);

  useEffect(() => {
    if (!session) return;
    const timer = setInterval(() => {
      session.mList
        .updateRemote()
        .then((answer) => setMarker(answer ?? 0))
        .catch((error: unknown) => console.error('the background refresh failed', error));
    }, refreshMs);
    return () => clearInterval(timer);
  }, [session, refreshMs]);

  const modelsRef = useRef(models);
  modelsRef.current = models;
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      event.preventDefault();
      const item = (event.target as Element | null)?.closest?.('li');
      const chid = item?.getAttribute('data-chid');
      if (!chid || !session) return;
      const model = modelsRef.current.find((m) => m.chid === chid);
      if (model) onModelMenu(model);
    };
    document.addEventListener('contextmenu', onContextMenu);
    return () => document.removeEventListener('contextmenu', onContextMenu);
  }, [session, onModelMenu]);

  // Entries redrawn on their own lose the search's classes; the search runs
  // again once after all of them, before the page is painted.
  const pending = useRef(false);
  const afterRender = useCallback(() => {
    if (pending.current) return;
    pending.current = true;
    queueMicrotask(() => {
      pending.current = false;
      searchRef.current?.reInit();
      searchRef.current?.quickSearch();
    });
  }, []);

  const reread = () => setReads((n) => n + 1);

  return (
    <div id="model-list-pane" className="side-pane below-switch-button">
      <div className="side-header">
        <div className="model-pane-title">
          <h3>Models</h3>
          <ClassicButton
            aria-label="Resynchronise"
            sx={{ fontSize: 22, fontWeight: 'bold', minWidth: 0, py: 0 }}
            disabled={!session}
            onClick={() => {
              if (!session) return;
              session.mList
                .syncDb({ force: true })
                .catch((error: unknown) => console.error('the resynchronisation failed', error))
                .finally(() => {
                  session.mList.updated.notify();
                  reread();
                });
            }}
          >
            ↺
          </ClassicButton>
        </div>
        <SearchPanel listRef={listRef} models={models} searchRef={searchRef} />
        <ClassicButton
          disabled={!session || adding}
          onClick={() => {
            if (!session) return;
            setAdding(true);
            session.mList
              .chooseLocal()
              .then(async (added) => {
                if (!added) return;
                // The copy is saved: it is listed whatever the sync's outcome.
                try {
                  await session.mList.syncDb();
                } finally {
                  session.mList.updated.notify();
                  reread();
                }
              })
              .catch((error: unknown) => console.error('could not add the local model', error))
              .finally(() => setAdding(false));
          }}
        >
          Add Local Model
        </ClassicButton>
        {adding && <CircularProgress size={18} sx={{ ml: 1 }} aria-label="Adding a local model" />}
        {loading && (
          <div className="loading-models">
            <CircularProgress size={18} aria-label="Loading models" /> Loading models…
          </div>
        )}
      </div>
      <ul id="model-list" className="model-list side-list" ref={listRef}>
        {models.map((model) => (
          <ModelEntry
            key={model.chid}
            model={model}
            selected={currentModel?.chid === model.chid}
            onSelect={onSelectModel}
            afterRender={afterRender}
          />
        ))}
      </ul>
    </div>
  );
}
