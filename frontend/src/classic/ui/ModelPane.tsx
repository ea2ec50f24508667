// The model pane: header, resynchronisation, quick search, adding a local
// model, the background refresh and the list of models with their meters.
import { CircularProgress, FormControlLabel, Switch, TextField } from '@mui/material';
import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import type { Model } from '../model/model';
import type { Session } from '../model/session';
import { ClassicButton } from './ClassicButton';
import { ModelList } from './ModelList';
import {
  nextSearch,
  searchModels,
  invalidPatternText,
  settingLabels,
  startSearch,
  startSettings,
  type SearchSettings,
} from './modelSearch';
import { useEmitter } from './useEmitter';

export const refreshIntervalMs = 60000;

const chidOrder = new Intl.Collator();

export function orderedModels(models: Map<string, Model>): Model[] {
  return [...models.values()].sort((a, b) => chidOrder.compare(a.chid, b.chid));
}

// Redraws the pane whenever one of the models changes: what changed may let
// the model through the search, or keep it out.
function useModelsUpdated(models: Model[]): void {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const detach = models.map((model) => model.updated.attach(() => bump()));
    return () => {
      for (const off of detach) off();
    };
  }, [models]);
}

export function SearchPanel({
  shown,
  total,
  invalid = false,
  onSearch,
}: {
  shown: number;
  total: number;
  // the field's text is not a valid expression
  invalid?: boolean;
  onSearch: (text: string, settings: SearchSettings) => void;
}) {
  const fieldRef = useRef<HTMLInputElement>(null);
  const [settings, setSettings] = useState<SearchSettings>(startSettings);
  const search = (next: SearchSettings) => onSearch(fieldRef.current?.value ?? '', next);

  return (
    <div className="search-panel">
      <TextField
        size="small"
        placeholder="Search"
        fullWidth
        error={invalid}
        helperText={invalid ? invalidPatternText : undefined}
        slotProps={{ htmlInput: { id: 'search', ref: fieldRef } }}
        onKeyUp={() => search(settings)}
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
                onChange={(event) => {
                  const next = { ...settings, [key]: event.target.checked };
                  setSettings(next);
                  search(next);
                }}
              />
            }
          />
        ))}
        <span id="stat">{`${shown}/${total}`}</span>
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
  // The search has hidden the selected model, which nothing may act on
  // unseen: the page lets go of it.
  onSelectionHidden: () => void;
  refreshMs?: number;
  // Told once the list has first been drawn from a read of the session's
  // models, or that read has failed.
  onShown?: () => void;
}

export function ModelPane({
  session,
  loading,
  currentModel,
  onSelectModel,
  onModelMenu,
  onSelectionHidden,
  refreshMs = refreshIntervalMs,
  onShown,
}: ModelPaneProps) {
  const [models, setModels] = useState<Model[]>([]);
  // The session whose models were read and shown (or failed to be read).
  const [shownFor, setShownFor] = useState<Session | undefined>(undefined);
  const [marker, setMarker] = useState(0);
  const [reads, setReads] = useState(0);
  const [adding, setAdding] = useState(false);
  // A full resynchronisation under way: the list stays as it is meanwhile.
  const [resyncing, setResyncing] = useState(false);
  // Whether the models shown were read after the session's loading ended:
  // until then the list may still be the cache as it was before the first
  // synchronisation (empty on a first start), so the loading line stays.
  const [readAfterLoading, setReadAfterLoading] = useState(false);
  useEmitter(session?.mList.updated);
  const currentRef = useRef(currentModel);
  currentRef.current = currentModel;

  useEffect(() => {
    if (!session) {
      setModels([]);
      return;
    }
    let live = true;
    const afterLoading = !loading;
    if (loading) setReadAfterLoading(false);
    const readEnded = () => {
      if (!live) return;
      setShownFor(session);
      if (afterLoading) setReadAfterLoading(true);
    };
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
      .catch((error: unknown) => console.error('could not read the models', error))
      .finally(readEnded);
    return () => {
      live = false;
    };
  }, [session, marker, reads, loading]);

  // After the drawing of what was read.
  useEffect(() => {
    if (shownFor !== undefined) onShown?.();
  }, [shownFor, onShown]);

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

  // The search chooses the models before the list draws any of them, and
  // again whenever one of them changes.
  const [search, setSearch] = useState(startSearch);
  const onSearch = useCallback(
    (text: string, settings: SearchSettings) =>
      setSearch((previous) => nextSearch(previous, text, settings)),
    [],
  );
  useModelsUpdated(models);
  const shown = searchModels(models, search);
  const selectedHidden =
    currentModel !== undefined &&
    models.some((model) => model.chid === currentModel.chid) &&
    !shown.some((model) => model.chid === currentModel.chid);
  useEffect(() => {
    if (selectedHidden) onSelectionHidden();
  }, [selectedHidden, onSelectionHidden]);

  const reread = () => setReads((n) => n + 1);

  return (
    <div id="model-list-pane" className="side-pane below-switch-button">
      <div className="side-header">
        <div className="model-pane-title">
          <h3>Models</h3>
          <ClassicButton
            aria-label="Resynchronise"
            sx={{ fontSize: 22, fontWeight: 'bold', minWidth: 0, py: 0 }}
            disabled={!session || resyncing}
            onClick={() => {
              if (!session) return;
              setResyncing(true);
              session.mList
                .syncDb({ force: true })
                .catch((error: unknown) => console.error('the resynchronisation failed', error))
                .finally(() => {
                  setResyncing(false);
                  session.mList.updated.notify();
                  reread();
                });
            }}
          >
            ↺
          </ClassicButton>
        </div>
        <SearchPanel
          shown={shown.length}
          total={models.length}
          invalid={search.invalidText !== undefined}
          onSearch={onSearch}
        />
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
        {resyncing && (
          <div className="loading-models">
            <CircularProgress size={18} aria-label="Resynchronising" /> Resynchronising…
          </div>
        )}
        {(loading || (session !== undefined && !readAfterLoading)) && (
          <div className="loading-models">
            <CircularProgress size={18} aria-label="Loading models" /> Loading models…
          </div>
        )}
      </div>
      <ModelList models={shown} currentChid={currentModel?.chid} onSelect={onSelectModel} />
    </div>
  );
}
