// "New simulation": an FDS input file, its project, FDS version and core
// count, the mesh allocation for that count, and its submission as a run.
import {
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type DragEvent,
  type FormEvent,
} from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { analyseInputFile, countMeshLines, type MeshAnalysis } from '../../../analyser';
import { isValidCoreCount } from '../../../core/coreCount';
import { checkChid, type ChidCheck } from '../../../core/fdsInputChecks';
import { fdsVersions } from '../../../core/fdsVersions';
import type { RunRecord } from '../../../core/runRecord';
import { useAuth } from '../../data/AuthProvider';
import { refreshRun } from '../../data/refreshRun';
import { syncRunsInBackground } from '../../data/runSync';
import { useProjects } from '../../data/useProjects';
import { Breadcrumb } from '../../kit/Breadcrumb';
import { Button } from '../../kit/Button';
import { projectLabel } from '../../kit/format';
import { FormFooter, formFieldStyle, formHintStyle, formLabelStyle } from '../../kit/FormParts';
import { PageHeader } from '../../kit/PageHeader';
import { ProjectPicker } from '../../kit/ProjectPicker';
import { radius } from '../../kit/radius';
import { requestErrorText } from '../../kit/requestErrorText';
import { AllocationChart } from './AllocationChart';
import {
  allocationForCores,
  fileSizeLabel,
  findExistingSimulation,
  mpiLayout,
  processCountForMeshes,
  recommendedProcessCount,
} from './meshAllocation';

type ExistingCheck =
  | { state: 'checking' }
  | { state: 'exists'; projectId: string | null }
  | { state: 'new' }
  | { state: 'failed' };

export type AnalysisState =
  | { state: 'reading' }
  | { state: 'analysed'; analysis: MeshAnalysis }
  | { state: 'failed'; message: string; meshLines: number | undefined };

// The core count to suggest after an analysis, or after a failed one.
export function suggestedCores(analysis: AnalysisState | undefined): number | undefined {
  if (analysis?.state === 'analysed') return recommendedProcessCount(analysis.analysis);
  if (analysis?.state === 'failed' && analysis.meshLines !== undefined) {
    return processCountForMeshes(analysis.meshLines);
  }
  return undefined;
}

// The message of a failed analysis, with its line when the analyser gave one.
export function analysisFailureText(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  const line = (error as { line?: unknown } | null)?.line;
  return typeof line === 'number' ? `${message} (line ${line})` : message;
}

const sectionLabel: CSSProperties = {
  fontFamily: 'var(--font-mono)',
  fontSize: 11,
  letterSpacing: '0.06em',
  textTransform: 'uppercase',
  color: 'var(--ink-mute)',
  margin: '24px 0 12px',
};

const required = <span style={{ color: 'var(--amber-text)' }}>*</span>;

export interface NewSimulationPageProps {
  /** The console's cached runs. When given, a submitted run is opened once
   *  they hold it, so the simulations page finds the run it is sent to. */
  runs?: RunRecord[];
}

export function NewSimulationPage({ runs }: NewSimulationPageProps = {}) {
  const navigate = useNavigate();
  const [opening, setOpening] = useState<{ runId: string; path: string } | undefined>(undefined);
  useEffect(() => {
    if (opening === undefined) return;
    if (runs !== undefined && !runs.some((r) => r.runId === opening.runId)) return;
    setOpening(undefined);
    void navigate(opening.path);
  }, [opening, runs, navigate]);
  const [searchParams] = useSearchParams();
  const { api } = useAuth();
  const { projects, loaded } = useProjects();
  const [chosenProjectId, setChosenProjectId] = useState(() => searchParams.get('project') ?? '');
  const [chidCheck, setChidCheck] = useState<ChidCheck | undefined>(undefined);
  const [existing, setExisting] = useState<ExistingCheck | undefined>(undefined);
  const [file, setFile] = useState<File | undefined>(undefined);
  const [dragging, setDragging] = useState(false);
  const [fdsVersion, setFdsVersion] = useState(fdsVersions[fdsVersions.length - 1]);
  const [coresText, setCoresText] = useState('4');
  const [coresEdited, setCoresEdited] = useState(false);
  const [analysis, setAnalysis] = useState<AnalysisState | undefined>(undefined);
  const [submitting, setSubmitting] = useState(false);
  const [submitError, setSubmitError] = useState<string | undefined>(undefined);
  const currentFile = useRef<File | undefined>(undefined);
  const coresEditedRef = useRef(false);
  const submittingRef = useRef(false);
  const fileInput = useRef<HTMLInputElement>(null);

  const cores = Number(coresText);
  const coresValid = coresText.trim() !== '' && isValidCoreCount(cores);
  const meshCount =
    analysis?.state === 'analysed'
      ? analysis.analysis.meshCells.length
      : analysis?.state === 'failed'
        ? analysis.meshLines
        : undefined;
  const suggestion = suggestedCores(analysis);
  const existingProjectId = existing?.state === 'exists' ? existing.projectId : null;
  const existingProject =
    existingProjectId === null ? undefined : projects.find((p) => p.id === existingProjectId);
  const projectMissing = existingProjectId !== null && existingProject === undefined;
  const fixedByExisting = existingProject !== undefined;
  const effectiveProjectId = existingProject?.id ?? chosenProjectId;
  const effectiveProject = projects.find((p) => p.id === effectiveProjectId);
  const canSubmit =
    effectiveProjectId !== '' &&
    existing?.state !== 'checking' &&
    !projectMissing &&
    file !== undefined &&
    chidCheck?.ok === true &&
    coresValid;

  const markCoresEdited = (edited: boolean) => {
    coresEditedRef.current = edited;
    setCoresEdited(edited);
  };

  const suggest = (count: number | undefined) => {
    if (!coresEditedRef.current && count !== undefined) setCoresText(String(count));
  };

  const chooseFile = (chosen: File) => {
    currentFile.current = chosen;
    setFile(chosen);
    setChidCheck(undefined);
    setExisting(undefined);
    setAnalysis({ state: 'reading' });
    const isCurrent = () => currentFile.current === chosen;
    const text = chosen.text();
    text.then(
      (content) => {
        if (!isCurrent()) return;
        const check = checkChid(content);
        setChidCheck(check);
        if (!check.ok) return;
        setExisting({ state: 'checking' });
        findExistingSimulation(api, check.chid).then(
          (found) => {
            if (!isCurrent()) return;
            setExisting(
              found === undefined
                ? { state: 'new' }
                : { state: 'exists', projectId: found.projectId },
            );
          },
          (error: unknown) => {
            if (!isCurrent()) return;
            console.error('Failed to check for an existing simulation', error);
            setExisting({ state: 'failed' });
          },
        );
      },
      (error: unknown) => {
        if (!isCurrent()) return;
        console.error('Failed to read the input file', error);
        setChidCheck({ ok: false, errors: ['The file could not be read.'] });
      },
    );
    analyseInputFile(chosen).then(
      (result) => {
        if (!isCurrent()) return;
        setAnalysis({ state: 'analysed', analysis: result });
        suggest(recommendedProcessCount(result));
      },
      async (error: unknown) => {
        if (!isCurrent()) return;
        console.error("zarnex couldn't analyse the input file", error);
        const meshLines = await text.then(countMeshLines, () => undefined);
        if (!isCurrent()) return;
        const failed: AnalysisState = {
          state: 'failed',
          message: analysisFailureText(error),
          meshLines,
        };
        setAnalysis(failed);
        suggest(suggestedCores(failed));
      },
    );
  };

  const removeFile = () => {
    currentFile.current = undefined;
    setFile(undefined);
    setChidCheck(undefined);
    setExisting(undefined);
    setAnalysis(undefined);
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    const dropped = event.dataTransfer.files[0];
    if (dropped !== undefined) chooseFile(dropped);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit || submittingRef.current || file === undefined || !chidCheck?.ok) return;
    if (effectiveProject === undefined) return;
    submittingRef.current = true;
    setSubmitting(true);
    setSubmitError(undefined);
    let runId: string;
    try {
      const run = await api.newRun(
        {
          project: effectiveProject.number,
          chid: chidCheck.chid,
          fds_version: fdsVersion,
          instance_type: cores,
        },
        file,
      );
      runId = run.run_id;
    } catch (error) {
      console.error('Failed to submit simulation', error);
      const text = requestErrorText(error);
      setSubmitError(
        text !== undefined
          ? `Failed to submit simulation: ${text}`
          : 'Failed to submit simulation. Please try again.',
      );
      submittingRef.current = false;
      setSubmitting(false);
      return;
    }
    const path = `/workspace/${effectiveProjectId}/${runId}`;
    refreshRun(api, runId).catch((error: unknown) => {
      console.error('Failed to fetch the submitted run', error);
      void navigate(path);
    });
    syncRunsInBackground(api);
    setOpening({ runId, path });
  };

  const chid = chidCheck?.chid;
  let existingText: string | undefined;
  if (existing?.state === 'exists' && chid !== undefined) {
    existingText = `${chid} already exists, so this will re-run it.`;
    if (existingProject !== undefined) {
      existingText += ` Its runs all belong to ${projectLabel(existingProject.title, existingProject.number)}, so that project is already selected.`;
    } else if (existingProjectId !== null) {
      existingText += loaded ? " Its project couldn't be found." : ' Loading its project…';
    } else {
      existingText += " It isn't in a project yet, so choose one.";
    }
  }

  const allocation =
    analysis?.state === 'analysed' && coresValid
      ? allocationForCores(analysis.analysis, cores)
      : undefined;

  return (
    <div>
      <PageHeader
        title="New simulation"
        breadcrumb={<Breadcrumb label="Simulations" to="/workspace" />}
      />
      <form
        noValidate
        onSubmit={(event) => void submit(event)}
        className="page-gutter"
        style={{ maxWidth: 784, padding: '0 32px 32px' }}
      >
        <h2 style={sectionLabel}>Details</h2>
        <div style={{ display: 'grid', gap: 16 }}>
          <div>
            <div
              style={{ display: 'flex', alignItems: 'baseline', justifyContent: 'space-between' }}
            >
              <span style={formLabelStyle}>Project {required}</span>
              {!fixedByExisting && (
                <Button variant="ghost" size="sm" onClick={() => void navigate('/projects/new')}>
                  + New project
                </Button>
              )}
            </div>
            <ProjectPicker
              projects={projects}
              value={effectiveProject?.number ?? null}
              onChange={(number) =>
                setChosenProjectId(projects.find((p) => p.number === number)?.id ?? '')
              }
              placeholder="Search for a project…"
              emptyPlaceholder={loaded ? 'No projects yet: create one first' : 'Loading projects…'}
              disabled={fixedByExisting}
            />
            {existingText !== undefined && (
              <span style={formHintStyle} data-testid="existing-simulation">
                {existingText}
              </span>
            )}
            {existing?.state === 'checking' && (
              <span style={formHintStyle}>Checking whether {chid ?? 'it'} already exists…</span>
            )}
          </div>
          <label style={{ display: 'block' }}>
            <span style={formLabelStyle}>Simulation name (CHID)</span>
            <input
              readOnly
              value={chid ?? ''}
              placeholder="Read from the input file"
              aria-invalid={chidCheck?.ok === false}
              style={{ ...formFieldStyle(chidCheck?.ok === false), fontFamily: 'var(--font-mono)' }}
            />
            {chidCheck?.ok === false ? (
              <span role="alert" style={{ ...formHintStyle, color: 'var(--red)' }}>
                {chidCheck.errors.join(' ')}
              </span>
            ) : (
              <span style={formHintStyle}>
                Taken from CHID in the input file&apos;s &amp;HEAD line. FDS names every output file
                after it, so to change it, edit the input file.
              </span>
            )}
          </label>
          <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 16 }}>
            <label style={{ display: 'block' }}>
              <span style={formLabelStyle}>FDS version</span>
              <select
                value={fdsVersion}
                onChange={(event) => setFdsVersion(event.target.value)}
                style={formFieldStyle()}
              >
                {fdsVersions.map((version) => (
                  <option key={version} value={version}>
                    {version}
                  </option>
                ))}
              </select>
            </label>
            <div>
              <label style={{ display: 'block' }}>
                <span style={formLabelStyle}>Cores</span>
                <input
                  type="number"
                  min={1}
                  max={32}
                  step={1}
                  value={coresText}
                  aria-invalid={!coresValid}
                  onChange={(event) => {
                    setCoresText(event.target.value);
                    markCoresEdited(true);
                  }}
                  style={{ ...formFieldStyle(!coresValid), fontFamily: 'var(--font-mono)' }}
                />
              </label>
              <span style={formHintStyle} data-testid="cores-hint">
                {coresValid ? (
                  `${4 * cores} GiB memory`
                ) : (
                  <span style={{ color: 'var(--red)' }}>1 to 32 cores</span>
                )}
                {meshCount !== undefined &&
                  meshCount > 0 &&
                  `, ${meshCount} mesh${meshCount === 1 ? '' : 'es'}`}
                {coresEdited && suggestion !== undefined && suggestion !== cores && (
                  <>
                    {'. '}
                    <button
                      type="button"
                      onClick={() => {
                        setCoresText(String(suggestion));
                        markCoresEdited(false);
                      }}
                      style={{
                        padding: 0,
                        border: 'none',
                        background: 'none',
                        color: 'var(--teal)',
                        textDecoration: 'underline',
                        cursor: 'pointer',
                        font: 'inherit',
                      }}
                    >
                      Use {suggestion} cores
                    </button>
                  </>
                )}
              </span>
            </div>
          </div>
        </div>

        <h2 style={sectionLabel}>Input file {required}</h2>
        <div
          data-testid="drop-zone"
          onDragOver={(event) => {
            event.preventDefault();
            setDragging(true);
          }}
          onDragLeave={() => setDragging(false)}
          onDrop={onDrop}
          style={{
            padding: 20,
            border: `1px dashed ${dragging ? 'var(--teal)' : 'var(--rule-dark)'}`,
            borderRadius: radius.container,
            background: dragging ? 'var(--cream-soft)' : 'var(--paper)',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            gap: 12,
            fontSize: 13,
            color: 'var(--ink-soft)',
          }}
        >
          <input
            ref={fileInput}
            type="file"
            accept=".fds"
            aria-label="FDS input file"
            style={{ display: 'none' }}
            onChange={(event) => {
              const chosen = event.target.files?.[0];
              event.target.value = '';
              if (chosen !== undefined) chooseFile(chosen);
            }}
          />
          {dragging ? (
            'Drop the file to use it'
          ) : file === undefined ? (
            <>
              Drop an FDS input file (.fds) here, or
              <Button variant="secondary" size="sm" onClick={() => fileInput.current?.click()}>
                Choose file
              </Button>
            </>
          ) : (
            <>
              <span style={{ fontFamily: 'var(--font-mono)', color: 'var(--ink)' }}>
                {file.name}
              </span>
              <span style={{ color: 'var(--ink-mute)' }}>{fileSizeLabel(file.size)}</span>
              <span style={{ flex: 1 }} />
              <Button variant="secondary" size="sm" onClick={() => fileInput.current?.click()}>
                Replace
              </Button>
              <Button variant="ghost" size="sm" onClick={removeFile}>
                Remove
              </Button>
            </>
          )}
        </div>
        {analysis?.state === 'reading' && (
          <p style={{ ...formHintStyle, fontSize: 13 }}>
            Working out how the meshes will be allocated…
          </p>
        )}
        {analysis?.state === 'failed' && (
          <p role="status" style={{ ...formHintStyle, fontSize: 13, color: 'var(--amber-text)' }}>
            Couldn&apos;t work out how the meshes will be allocated: {analysis.message}
          </p>
        )}
        {analysis?.state === 'analysed' && allocation !== undefined && (
          <>
            <h2 style={sectionLabel}>Mesh allocation</h2>
            <AllocationChart
              allocation={allocation}
              meshCells={analysis.analysis.meshCells}
              layout={mpiLayout(cores, analysis.analysis.daemonMeshes)}
            />
          </>
        )}

        <FormFooter error={submitError}>
          <Button variant="secondary" disabled={submitting} onClick={() => void navigate(-1)}>
            Cancel
          </Button>
          <Button type="submit" disabled={!canSubmit || submitting}>
            {submitting ? 'Submitting…' : 'Submit simulation'}
          </Button>
        </FormFooter>
      </form>
    </div>
  );
}
