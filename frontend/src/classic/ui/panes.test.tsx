import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RunProgress } from '../../core/runProgress';
import type { RunStatus } from '../../core/runStatus';
import { Emitter } from '../model/emitter';
import type { Model } from '../model/model';
import type { Session } from '../model/session';
import { SubmissionTransaction, TransactionList, type Transaction } from '../model/transactions';
import { applyDownloadEvent } from './downloadEvents';
import { Meter } from './ModelList';
import { RepPanes, type RepKind } from './RepPanes';
import { missingEntriesText, RunDialog } from './RunDialog';
import { TransactionPane, transactionClasses } from './TransactionPane';
import { updateButtonLabel } from './UpdateButton';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

interface FakeModelParts {
  local?: boolean;
  stored?: boolean;
  running?: boolean;
  // What its latest run is now.
  status?: RunStatus;
}

// A model as the panes see it, with every action recorded.
function fakeModel({
  local = false,
  stored = false,
  running = false,
  status,
}: FakeModelParts = {}) {
  const session = {
    tList: new TransactionList(),
    host: { openSmokeview: vi.fn(async () => {}) },
  } as unknown as Session;
  const model = {
    chid: 'room_fire',
    session,
    hasLocal: local,
    hasStored: stored,
    hasRunning: running,
    local: local ? { row: { chid: 'room_fire', dir: '/m/room' } } : undefined,
    running: running ? { stop: vi.fn(async () => {}), kill: vi.fn(async () => {}) } : undefined,
    s3ToLocal: vi.fn(),
    ec2ToS3: vi.fn(),
    forgetLocal: vi.fn(async () => {}),
    syncModel: vi.fn(async () => {}),
    commandRunning: vi.fn(async (action: string) => `outcome of ${action}`),
    latestRun: () => undefined,
    latestStatus: status,
    learnHowLatestEnded: vi.fn(async () => {}),
  } as unknown as Model & { updated: Emitter<Model> };
  (model as { updated: Emitter<Model> }).updated = new Emitter<Model>(model);
  return model;
}

describe('RepPanes', () => {
  it.each<[RunStatus | undefined, string | undefined]>([
    ['killed', 'Last run killed, no results'],
    ['noResults', 'Last run ended without results'],
    ['complete', undefined],
    ['running', undefined],
  ])('over the Running panel, a latest run that is %s is told as %s', (status, note) => {
    const model = fakeModel({ stored: true, status });
    render(
      <RepPanes model={model} current="none" setCurrent={() => {}} openRunDialog={() => {}} />,
    );
    expect(document.querySelector('#ec2-panel .rep-note')?.textContent).toBe(note);
    // Whether it was killed is read from the run's events.
    expect(model.learnHowLatestEnded).toHaveBeenCalled();
  });

  const panels = () =>
    ['local-panel', 's3-panel', 'ec2-panel'].map((id) => document.getElementById(id)!);

  it.each<[FakeModelParts, RepKind, string[]]>([
    [{}, 'none', ['rep-panel', 'rep-panel', 'rep-panel']],
    [{ local: true }, 'local', ['rep-panel active-rep rep-present', 'rep-panel', 'rep-panel']],
    [
      { stored: true, running: true },
      'running',
      ['rep-panel', 'rep-panel rep-present', 'rep-panel active-rep rep-present'],
    ],
  ])('a model with %j showing %s marks the panels %j', (parts, current, classes) => {
    render(
      <RepPanes
        model={fakeModel(parts)}
        current={current}
        setCurrent={() => {}}
        openRunDialog={() => {}}
      />,
    );
    expect(panels().map((panel) => panel.className)).toEqual(classes);
  });

  it('selects only a representation the model has', () => {
    const setCurrent = vi.fn();
    render(
      <RepPanes
        model={fakeModel({ stored: true })}
        current="none"
        setCurrent={setCurrent}
        openRunDialog={() => {}}
      />,
    );
    const [local, stored, running] = panels();
    fireEvent.click(local);
    fireEvent.click(running);
    expect(setCurrent).not.toHaveBeenCalled();
    fireEvent.click(within(stored).getByText('Storage'));
    expect(setCurrent).toHaveBeenCalledWith('stored');
  });

  it('runs each panel action on the model', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const model = fakeModel({ local: true, stored: true, running: true });
    const openRunDialog = vi.fn();
    const setCurrent = vi.fn();
    render(
      <RepPanes
        model={model}
        current="local"
        setCurrent={setCurrent}
        openRunDialog={openRunDialog}
      />,
    );
    const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
    click('Run on Vaskor');
    expect(openRunDialog).toHaveBeenCalledOnce();
    click('Forget Model');
    expect(model.forgetLocal).toHaveBeenCalledOnce();
    click('Smokeview');
    expect(model.session.host.openSmokeview).toHaveBeenCalledWith('/m/room', 'room_fire.smv');
    click('Download To Local');
    expect(model.s3ToLocal).toHaveBeenCalledOnce();
    click('Transfer to Storage');
    expect(model.ec2ToS3).toHaveBeenCalledOnce();
    // stop and kill show their outcome
    click('Stop');
    click('Kill');
    expect(model.commandRunning).toHaveBeenCalledTimes(2);
    await vi.waitFor(() =>
      expect(alert.mock.calls).toEqual([['outcome of stop'], ['outcome of kill']]),
    );
    // a click on a button is a click on its panel too
    expect(setCurrent.mock.calls.map(([kind]) => kind)).toEqual([
      'local',
      'local',
      'local',
      'stored',
      'running',
      'running',
      'running',
    ]);
    for (const name of ['Check Model', 'Delete']) {
      expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
    }
  });

  it('says so when Smokeview has no local copy to open', () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    render(
      <RepPanes
        model={fakeModel({ stored: true })}
        current="stored"
        setCurrent={() => {}}
        openRunDialog={() => {}}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Smokeview' }));
    expect(alert).toHaveBeenCalledWith('No local model');
  });
});

describe('RunDialog', () => {
  function renderDialog(model: Model | undefined) {
    const session = (model?.session ?? fakeModel().session) as Session;
    const setOpen = vi.fn();
    render(<RunDialog model={model} session={session} open setOpen={setOpen} />);
    return { session, setOpen };
  }
  const submit = () => fireEvent.click(screen.getByRole('button', { name: 'Submit' }));
  const project = () => screen.getByRole('textbox', { name: 'Project Number' });

  it('needs a model', () => {
    renderDialog(undefined);
    fireEvent.change(project(), { target: { value: 'P-1' } });
    submit();
    expect(screen.getByRole('alert').textContent).toBe('No model is selected.');
  });

  it('needs a project number, and Reset clears the entries and the error', () => {
    const { session, setOpen } = renderDialog(fakeModel({ local: true }));
    submit();
    // the machine and the FDS version have their first choices: only the
    // project is missing
    expect(screen.getByRole('alert').textContent).toBe('Please enter a project number.');
    expect(session.tList.transactions).toHaveLength(0);
    expect(setOpen).not.toHaveBeenCalled();
    fireEvent.change(project(), { target: { value: 'P-1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    expect((project() as HTMLInputElement).value).toBe('');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('2 Cores, 8 GB Memory')).toBeTruthy();
    expect(screen.getByText('6.8.0')).toBeTruthy();
  });

  it('starts a submission with the chosen entries and closes', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const model = fakeModel({ local: true });
    const { session, setOpen } = renderDialog(model);
    fireEvent.change(project(), { target: { value: 'P-7' } });
    submit();
    expect(setOpen).toHaveBeenCalledWith(false);
    const [transaction] = session.tList.transactions as SubmissionTransaction[];
    expect(transaction).toBeInstanceOf(SubmissionTransaction);
    expect(transaction.submission).toMatchObject({
      project: 'P-7',
      instanceType: 'Cores2',
      fdsVersion: '6.8.0',
    });
  });
});

describe('TransactionPane', () => {
  function transaction(location: string, status: Transaction['status']): Transaction {
    const t = {
      id: `T-${location}-${status}`,
      location,
      status,
      progressLine: 'Downloading: 12 MB',
      notes: 'Run Id.: 01J',
      get finished() {
        return status === 'failed' || status === 'succeeded';
      },
    } as unknown as Transaction;
    (t as { updated: Emitter<Transaction> }).updated = new Emitter(t);
    return t;
  }

  it.each<[string, Transaction['status'], string]>([
    ['local', 'inprogress', 'side-list-item transaction-item-local'],
    ['remote', 'pending', 'side-list-item transaction-item-remote'],
    [
      'remote',
      'failed',
      'side-list-item transaction-item-remote transaction-failed transaction-completed',
    ],
    [
      'local',
      'succeeded',
      'side-list-item transaction-item-local transaction-succeeded transaction-completed',
    ],
  ])('a %s transaction %s has the classes %s', (location, status, classes) => {
    expect(transactionClasses(transaction(location, status))).toBe(classes);
  });

  it('refuses an unknown location', () => {
    expect(() => transactionClasses(transaction('moon', 'pending'))).toThrow(
      'moon is not a valid transaction location',
    );
  });

  it('offers to clear only finished transactions, and clearing removes one', () => {
    const list = new TransactionList();
    list.transactions.push(transaction('local', 'inprogress'), transaction('remote', 'succeeded'));
    render(<TransactionPane list={list} />);
    const clear = screen.getAllByRole('button', { name: 'Clear' });
    expect(clear).toHaveLength(1);
    expect(document.getElementById('transaction-T-remote-succeeded')!.textContent).toContain(
      'Run Id.: 01J',
    );
    fireEvent.click(clear[0]);
    expect(list.transactions.map((t) => t.id)).toEqual(['T-local-inprogress']);
    expect(document.getElementById('transaction-T-remote-succeeded')).toBeNull();
  });
});

describe('applyDownloadEvent', () => {
  it('sets the progress line of the transactions with the event id only', () => {
    const model = fakeModel({ stored: true });
    const session = model.session;
    const [a, b] = ['A', 'B'].map((id) => {
      const t = new SubmissionTransaction(model, id, {} as never);
      session.tList.transactions.push(t);
      return t;
    });
    const changed = vi.fn();
    a.updated.attach(changed);
    applyDownloadEvent(session, {
      Download: {
        transaction_id: 'A',
        current_bytes: 12_000_000,
        total_bytes: null,
        rate_bytes: null,
      },
    });
    expect(a.progressLine).toBe('Downloading: 12 MB');
    expect(changed).toHaveBeenCalledOnce();
    expect(b.progressLine).toBe('');
    applyDownloadEvent(session, { SigCalc: { transaction_id: 'B' } });
    expect(b.progressLine).toBe('Calculating signature...');
    // without a session, or for an unknown payload, nothing changes
    applyDownloadEvent(undefined, { SigCalc: { transaction_id: 'A' } });
    applyDownloadEvent(session, { Other: {} });
    expect(a.progressLine).toBe('Downloading: 12 MB');
  });

  it('leaves the line of a finished transaction as it ended', () => {
    const model = fakeModel({ stored: true });
    const session = model.session;
    const done = new SubmissionTransaction(model, 'A', {} as never);
    session.tList.transactions.push(done);
    done.updateProgressLine('Download complete.');
    done.success.notify();
    applyDownloadEvent(session, {
      Extraction: { transaction_id: 'A', current_bytes: 916, total_bytes: 1000 },
    });
    expect(done.progressLine).toBe('Download complete.');
  });
});

describe('updateButtonLabel', () => {
  it.each([
    [{ kind: 'idle' as const }, 'Update'],
    [{ kind: 'checking' as const }, 'Checking...'],
    [{ kind: 'downloading' as const, fraction: 'unknown' as const }, 'Downloading...'],
    [{ kind: 'downloading' as const, fraction: 0.426 }, 'Downloading 43%'],
    [{ kind: 'none' as const }, 'No update available'],
    [{ kind: 'failed' as const }, 'Update failed, retry'],
  ])('%j reads %s', (state, label) => {
    expect(updateButtonLabel(state)).toBe(label);
  });
});

describe('Meter', () => {
  const progress = (last: number, end: number) =>
    new RunProgress({
      sim: { start_time: 0, last_time: last, end_time: end },
      wall: { start_time: '2026-01-01T00:00:00Z', last_time: '2026-01-01T01:00:00Z' },
    });

  it.each([
    [progress(150, 100), true, '100%', '150/100', 'visible'],
    [progress(25, 100), false, '25%', '25/100', 'visible'],
    // times as a person reads them: at most two decimals
    [progress(317.5459975004196, 1200), true, '26.4621664583683%', '317.55/1200', 'visible'],
    [progress(0.5, 2.25), true, '22.22222222222222%', '0.5/2.25', 'visible'],
    [undefined, true, '0%', '', 'visible'],
    [undefined, false, '0%', '', 'hidden'],
  ])('%#: width %s, text %s', (value, exists, width, text, visibility) => {
    render(<Meter progress={value} exists={exists} phase="running" />);
    const outer = document.querySelector('.running-background') as HTMLElement;
    const inner = document.querySelector('.running-foreground') as HTMLElement;
    expect([inner.style.width, inner.textContent, outer.style.visibility]).toEqual([
      width,
      text,
      visibility,
    ]);
  });
});

describe('model updates', () => {
  it('redraws the panels when the model says it changed', () => {
    const model = fakeModel({});
    render(
      <RepPanes model={model} current="none" setCurrent={() => {}} openRunDialog={() => {}} />,
    );
    expect(document.getElementById('local-panel')!.className).toBe('rep-panel');
    (model as { hasLocal: boolean }).hasLocal = true;
    act(() => model.updated.notify());
    expect(document.getElementById('local-panel')!.className).toBe('rep-panel rep-present');
  });
});

describe('missingEntriesText', () => {
  it.each([
    ['P-1', 'Cores2', '6.8.0', undefined],
    ['', 'Cores2', '6.8.0', 'Please enter a project number.'],
    ['P-1', '', '6.8.0', 'Please choose a machine specification.'],
    ['P-1', 'Cores2', '', 'Please choose an FDS version.'],
    ['', 'Cores2', '', 'Please choose an FDS version, and enter a project number.'],
    [
      '',
      '',
      '',
      'Please choose a machine specification and FDS version, and enter a project number.',
    ],
  ])('project %j, machine %j, version %j: %j', (project, machine, version, text) => {
    expect(missingEntriesText(project, machine, version)).toBe(text);
  });
});
