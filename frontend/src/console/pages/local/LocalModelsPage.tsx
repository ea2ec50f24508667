// "Local models": the FDS models on this computer, their progress, the
// run downloads in progress and the ways to add, open and forget models.
import { useEffect, useState, type CSSProperties } from 'react';
import { Navigate, useNavigate } from 'react-router';
import { dismissDownload, type DownloadEntry } from '../../../core/downloadManager';
import {
  chooseLocalModel,
  forgetLocalModel,
  openLocalInSmokeview,
  refreshAllLocalProgress,
  type LocalModel,
} from '../../../core/localModels';
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { entryProgressLabel } from '../../downloads/RunDownloadBox';
import { errorText, useDownloads, useLocalModels } from '../../downloads/useLocalModels';
import { Button } from '../../kit/Button';
import { ConfirmDialog } from '../../kit/ConfirmDialog';
import { PageHeader } from '../../kit/PageHeader';
import { radius } from '../../kit/radius';
import { localProgressText, simulationPageFor } from './simulationPage';

export interface LocalModelsPageProps {
  runs: RunRecord[];
  projects: ProjectRecord[];
}

type Outcome = string[] | undefined;

const mono: CSSProperties = { fontFamily: 'var(--font-mono)', fontSize: 12 };

const cell: CSSProperties = {
  padding: '10px 16px',
  borderBottom: '1px solid var(--rule-soft)',
  textAlign: 'left',
  verticalAlign: 'middle',
};

function ShowSimulationButton({
  chid,
  runs,
  projects,
  busy,
}: {
  chid: string;
  runs: RunRecord[];
  projects: ProjectRecord[];
  // An action of the page runs.
  busy: boolean;
}) {
  const navigate = useNavigate();
  const target = simulationPageFor(chid, runs, projects);
  const path = 'path' in target ? target.path : undefined;
  return (
    <Button
      variant="secondary"
      size="sm"
      disabled={path === undefined || busy}
      title={'reason' in target ? target.reason : undefined}
      onClick={() => {
        if (path !== undefined) void navigate(path);
      }}
    >
      Show simulation
    </Button>
  );
}

function DownloadLine({ entry, busy }: { entry: DownloadEntry; busy: boolean }) {
  let state;
  if (entry.status === 'running') state = `${entryProgressLabel(entry)} → ${entry.dir}`;
  else if (entry.status === 'done') state = `Downloaded to ${entry.dir}`;
  else state = <span style={{ color: 'var(--red)' }}>Failed: {entry.error}</span>;
  return (
    <li
      data-download={entry.chid}
      style={{ display: 'flex', alignItems: 'center', gap: 12, padding: '6px 0', ...mono }}
    >
      <strong>{entry.chid}</strong>
      {/* breaks anywhere: a path in an error can be longer than the line */}
      <span style={{ flex: 1, minWidth: 0, color: 'var(--ink-soft)', overflowWrap: 'anywhere' }}>
        {state}
      </span>
      {entry.status !== 'running' && (
        <Button
          variant="ghost"
          size="sm"
          disabled={busy}
          onClick={() => dismissDownload(entry.chid)}
        >
          Dismiss
        </Button>
      )}
    </li>
  );
}

const card: CSSProperties = {
  background: 'var(--paper)',
  border: '1px solid var(--rule)',
  borderRadius: radius.container,
};

export function LocalModelsPage({ runs, projects }: LocalModelsPageProps) {
  const local = useLocalModels();
  const downloads = useDownloads();
  const [busy, setBusy] = useState(false);
  const [errors, setErrors] = useState<string[]>([]);
  const [forgetting, setForgetting] = useState<LocalModel | undefined>(undefined);
  const db = local?.db;
  const host = local?.host;

  useEffect(() => {
    if (db === undefined || host === undefined) return;
    refreshAllLocalProgress(db, host).catch((error: unknown) =>
      console.warn('could not refresh local progress', error),
    );
  }, [db, host]);

  if (local === null) return <Navigate to="/workspace" replace />;

  const run = (action: () => Promise<Outcome>) => {
    setBusy(true);
    setErrors([]);
    action()
      .then(
        (outcome) => setErrors(outcome ?? []),
        (error: unknown) => setErrors([errorText(error)]),
      )
      .finally(() => setBusy(false));
  };
  const disabled = db === undefined || busy;

  const addModel = () =>
    run(async () => {
      if (db === undefined) return undefined;
      const result = await chooseLocalModel(db, local.host);
      if (result === undefined || result.ok) return undefined;
      return ['The model was not added.', ...result.errors];
    });
  const refresh = () =>
    run(async () => {
      if (db !== undefined) await refreshAllLocalProgress(db, local.host);
      return undefined;
    });
  const smokeview = (model: LocalModel) =>
    run(async () => {
      await openLocalInSmokeview(local.host, model);
      return undefined;
    });
  const forget = (model: LocalModel) => {
    setForgetting(undefined);
    run(async () => {
      if (db !== undefined) await forgetLocalModel(db, local.host, model.chid);
      return undefined;
    });
  };

  const shownErrors = local.error === undefined ? errors : [...errors, local.error];
  const models = local.models;

  return (
    <div className="local-models-page">
      <PageHeader
        title="Local models"
        subtitle="FDS models on this computer, found by their CHID."
        actions={
          <>
            <Button variant="secondary" disabled={disabled} onClick={refresh}>
              Refresh progress
            </Button>
            <Button variant="primary" disabled={disabled} onClick={addModel}>
              Add local model
            </Button>
          </>
        }
      />
      <div
        className="page-gutter"
        style={{ padding: '20px 32px', display: 'flex', flexDirection: 'column', gap: 16 }}
      >
        {shownErrors.length > 0 && (
          <div
            role="alert"
            style={{
              ...mono,
              color: 'var(--red)',
              border: '1px solid var(--failed-border)',
              background: 'var(--failed-bg)',
              borderRadius: radius.control,
              padding: '10px 14px',
            }}
          >
            {shownErrors.map((error, i) => (
              <div key={i}>{error}</div>
            ))}
          </div>
        )}
        {downloads.length > 0 && (
          <section style={{ ...card, padding: '12px 16px' }}>
            <h2 style={{ fontFamily: 'var(--font-serif)', fontWeight: 500, fontSize: 16 }}>
              Downloads
            </h2>
            <ul style={{ listStyle: 'none', padding: 0, marginTop: 6 }}>
              {downloads.map((entry) => (
                <DownloadLine key={`${entry.chid} ${entry.dir}`} entry={entry} busy={busy} />
              ))}
            </ul>
          </section>
        )}
        <section style={card}>
          {models === undefined ? (
            <div style={{ padding: 16, color: 'var(--ink-mute)' }}>Loading…</div>
          ) : models.length === 0 ? (
            <div style={{ padding: 16, color: 'var(--ink-mute)' }}>
              No local models yet. Add one by choosing its FDS input file.
            </div>
          ) : (
            <table style={{ width: '100%', borderCollapse: 'collapse', fontSize: 13 }}>
              <thead>
                <tr style={{ ...mono, fontSize: 11, color: 'var(--ink-mute)' }}>
                  <th style={cell}>CHID</th>
                  <th style={cell}>Directory</th>
                  <th style={cell}>Progress</th>
                  <th style={cell} />
                </tr>
              </thead>
              <tbody>
                {models.map((model) => (
                  <tr key={model.chid} data-chid={model.chid}>
                    <td style={{ ...cell, ...mono, fontWeight: 600 }}>{model.chid}</td>
                    <td style={{ ...cell, ...mono, overflowWrap: 'anywhere' }}>{model.dir}</td>
                    <td style={{ ...cell, ...mono }}>{localProgressText(model.progress)}</td>
                    <td style={{ ...cell, whiteSpace: 'nowrap', textAlign: 'right' }}>
                      <span style={{ display: 'inline-flex', gap: 8 }}>
                        <ShowSimulationButton
                          chid={model.chid}
                          runs={runs}
                          projects={projects}
                          busy={busy}
                        />
                        <Button
                          variant="secondary"
                          size="sm"
                          disabled={busy}
                          onClick={() => smokeview(model)}
                        >
                          Smokeview
                        </Button>
                        <Button
                          variant="ghost"
                          size="sm"
                          disabled={busy}
                          onClick={() => setForgetting(model)}
                        >
                          Forget
                        </Button>
                      </span>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      </div>
      {forgetting !== undefined && (
        <ConfirmDialog
          title="Forget local model?"
          confirmLabel="Forget model"
          onConfirm={() => forget(forgetting)}
          onCancel={() => setForgetting(undefined)}
        >
          {forgetting.chid} will be removed from this list. Its files are left where they are.
        </ConfirmDialog>
      )}
    </div>
  );
}
