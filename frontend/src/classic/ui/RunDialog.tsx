// Submits the selected model as a new run on the service.
import {
  Alert,
  Dialog,
  DialogActions,
  DialogContent,
  DialogTitle,
  MenuItem,
  Stack,
  TextField,
} from '@mui/material';
import { useState } from 'react';
import { fdsVersions } from '../../core/fdsVersions';
import type { Model } from '../model/model';
import type { Session } from '../model/session';
import { startSubmission, Submission } from '../model/transactions';
import { ClassicButton } from './ClassicButton';

export const machineSpecifications: [string, string][] = [
  ['Cores1', '1 Core, 4 GB Memory'],
  ['Cores2', '2 Cores, 8 GB Memory'],
  ['Cores4', '4 Cores, 16 GB Memory'],
  ['Cores8', '8 Cores, 32 GB Memory'],
  ['Cores16', '16 Cores, 64 GB Memory'],
  ['Cores32', '32 Cores, 128 GB Memory'],
];

const startSpecification = 'Cores2';
const startVersion = '6.8.0';

export interface RunDialogProps {
  model: Model | undefined;
  session: Session;
  open: boolean;
  setOpen: (open: boolean) => void;
}

// What the dialog still needs, naming only what is missing.
export function missingEntriesText(
  project: string,
  specification: string,
  version: string,
): string | undefined {
  const choices = [
    specification === '' ? 'a machine specification' : undefined,
    version === '' ? (specification === '' ? 'FDS version' : 'an FDS version') : undefined,
  ].filter((choice) => choice !== undefined);
  const choose = choices.length === 0 ? undefined : `choose ${choices.join(' and ')}`;
  const enter = project === '' ? 'enter a project number' : undefined;
  if (choose === undefined && enter === undefined) return undefined;
  return `Please ${[choose, enter].filter((part) => part !== undefined).join(', and ')}.`;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function RunDialog({ model, session, open, setOpen }: RunDialogProps) {
  const [specification, setSpecification] = useState(startSpecification);
  const [version, setVersion] = useState(startVersion);
  const [project, setProject] = useState('');
  const [error, setError] = useState<string | undefined>(undefined);
  const [submitting, setSubmitting] = useState(false);

  const submit = () => {
    if (!model) {
      setError('No model is selected.');
      return;
    }
    const missing = missingEntriesText(project, specification, version);
    if (missing !== undefined) {
      setError(missing);
      return;
    }
    setSubmitting(true);
    try {
      const submission = new Submission(session, model, project, specification, version);
      startSubmission(session, model, submission, () => {
        model
          .syncModel()
          .then(() => model.updated.notify())
          .catch((failure: unknown) => console.error('could not refresh the model', failure));
      });
      setError(undefined);
      setOpen(false);
    } catch (failure) {
      setError(`The submission could not be created: ${messageOf(failure)}`);
    } finally {
      setSubmitting(false);
    }
  };

  return (
    <Dialog open={open} onClose={() => setOpen(false)}>
      <DialogTitle>Run Simulation on Vaskor</DialogTitle>
      <DialogContent>
        <form
          id="run-form"
          autoComplete="on"
          onSubmit={(event) => {
            event.preventDefault();
            submit();
          }}
        >
          <Stack spacing={2} sx={{ pt: 1, minWidth: 360 }}>
            <TextField
              select
              required
              name="machineSpecification"
              label="Machine Specification"
              value={specification}
              onChange={(event) => setSpecification(event.target.value)}
            >
              {machineSpecifications.map(([value, label]) => (
                <MenuItem key={value} value={value}>
                  {label}
                </MenuItem>
              ))}
            </TextField>
            <TextField
              select
              required
              name="fdsVersion"
              label="FDS Version"
              value={version}
              onChange={(event) => setVersion(event.target.value)}
            >
              {fdsVersions.map((value) => (
                <MenuItem key={value} value={value}>
                  {value}
                </MenuItem>
              ))}
            </TextField>
            <TextField
              name="projectNumber"
              label="Project Number"
              value={project}
              slotProps={{ htmlInput: { required: true, 'aria-required': true } }}
              onChange={(event) => setProject(event.target.value)}
            />
          </Stack>
        </form>
        {error !== undefined && (
          <Alert severity="error" sx={{ mt: 2 }}>
            {error}
          </Alert>
        )}
      </DialogContent>
      <DialogActions>
        <ClassicButton disabled={submitting} onClick={submit}>
          {submitting ? 'Submitting...' : 'Submit'}
        </ClassicButton>
        <ClassicButton
          onClick={() => {
            setSpecification(startSpecification);
            setVersion(startVersion);
            setProject('');
            setError(undefined);
          }}
        >
          Reset
        </ClassicButton>
        <ClassicButton
          onClick={() => {
            setError(undefined);
            setOpen(false);
          }}
        >
          Close
        </ClassicButton>
      </DialogActions>
    </Dialog>
  );
}
