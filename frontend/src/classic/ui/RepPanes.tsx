// The three representation panels of the selected model (Local, Storage,
// Running) with their actions.
import { useEffect } from 'react';
import { openLocalInSmokeview } from '../../core/localModels';
import type { Model } from '../model/model';
import { chooseDirectory } from '../model/session';
import { ClassicButton } from './ClassicButton';
import { latestRunEnding } from './ModelList';
import { LaptopIcon, RemoteIcon, StorageIcon } from './icons';
import { useEmitter } from './useEmitter';

export type RepKind = 'none' | 'local' | 'stored' | 'running';

function report(what: string) {
  return (error: unknown) => console.error(what, error);
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function commandRunning(model: Model | undefined, action: 'stop' | 'kill') {
  model
    ?.commandRunning(action)
    .then((outcome) => {
      if (outcome !== undefined) window.alert(outcome);
    })
    .catch(report(`could not ${action} the run`));
}

interface PanelProps {
  id: string;
  kind: Exclude<RepKind, 'none'>;
  title: string;
  icon: React.ReactNode;
  present: boolean;
  active: boolean;
  onActivate: () => void;
  // Said over the veil of a panel without its representation.
  note?: string;
  children: React.ReactNode;
}

function RepPanel({ id, title, icon, present, active, onActivate, note, children }: PanelProps) {
  const classes = ['rep-panel'];
  if (active) classes.push('active-rep');
  if (present) classes.push('rep-present');
  return (
    <div
      id={id}
      className={classes.join(' ')}
      tabIndex={present ? 0 : undefined}
      onClickCapture={() => {
        if (present) onActivate();
      }}
      onKeyDown={(event) => {
        if (!present || event.target !== event.currentTarget) return;
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onActivate();
        }
      }}
    >
      <div className="rep-logo">{icon}</div>
      <div>{title}</div>
      <div className="rep-buttons">{children}</div>
      <div className="rep-overlay" />
      {note !== undefined && <div className="rep-note">{note}</div>}
    </div>
  );
}

export interface RepPanesProps {
  model: Model | undefined;
  current: RepKind;
  setCurrent: (kind: RepKind) => void;
  openRunDialog: () => void;
}

export function RepPanes({ model, current, setCurrent, openRunDialog }: RepPanesProps) {
  useEmitter(model?.updated);
  const latest = model?.latestRun();
  useEffect(() => {
    model
      ?.learnHowLatestEnded()
      .catch(report(`could not read the events of the latest run of ${model.chid}`));
  }, [model, latest]);
  const ending = model === undefined ? undefined : latestRunEnding(model);
  const panel = (kind: Exclude<RepKind, 'none'>, present: boolean) => ({
    kind,
    present,
    active: current === kind,
    onActivate: () => setCurrent(kind),
  });
  return (
    <div id="rep-selection-pane">
      <RepPanel
        id="local-panel"
        title="Local"
        icon={<LaptopIcon sx={{ height: 30 }} />}
        {...panel('local', model?.hasLocal ?? false)}
      >
        <ClassicButton onClick={openRunDialog}>Run on Vaskor</ClassicButton>
        <ClassicButton
          onClick={() => {
            const local = model?.local;
            if (!model || !local) {
              window.alert('No local model');
              return;
            }
            openLocalInSmokeview(model.session.host, local.row).catch((error: unknown) =>
              window.alert(messageOf(error)),
            );
          }}
        >
          Smokeview
        </ClassicButton>
        <ClassicButton
          onClick={() => model?.forgetLocal().catch(report('could not forget the local model'))}
        >
          Forget Model
        </ClassicButton>
        <ClassicButton disabled>Check Model</ClassicButton>
      </RepPanel>
      <RepPanel
        id="s3-panel"
        title="Storage"
        icon={<StorageIcon sx={{ height: 30 }} />}
        {...panel('stored', model?.hasStored ?? false)}
      >
        <ClassicButton onClick={() => model?.s3ToLocal()}>Download To Local</ClassicButton>
        <ClassicButton
          onClick={() => {
            if (!model) return;
            const { session } = model;
            chooseDirectory(session.host)
              .then(async (dir) => {
                if (!dir) return;
                await session.mList.addLocalFromDir(model.chid, dir);
                await model.syncFromDb();
                model.updated.notify();
              })
              .catch(report('could not add the local version'));
          }}
        >
          Add Local Version
        </ClassicButton>
        <ClassicButton disabled>Delete</ClassicButton>
      </RepPanel>
      <RepPanel
        id="ec2-panel"
        title="Running"
        icon={<RemoteIcon sx={{ height: 30 }} />}
        {...panel('running', model?.hasRunning ?? false)}
        note={ending}
      >
        <ClassicButton onClick={() => model?.ec2ToS3()}>Transfer to Storage</ClassicButton>
        <ClassicButton onClick={() => commandRunning(model, 'stop')}>Stop</ClassicButton>
        <ClassicButton onClick={() => commandRunning(model, 'kill')}>Kill</ClassicButton>
      </RepPanel>
    </div>
  );
}
