// A run's status as its badge: the status's own words in its colours.
import { runStatusLabels, runStatusTone, type RunStatus } from '../../core/runStatus';
import { StatusBadge } from './StatusBadge';

export function RunStatusBadge({ status }: { status: RunStatus }) {
  return <StatusBadge status={runStatusTone(status)} label={runStatusLabels[status]} />;
}
