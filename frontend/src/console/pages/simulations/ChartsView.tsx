// The Charts view: the run's progress and its CPU, memory and disk use.
import { LoadingLine } from './Placeholders';
import { UsageChart } from './UsageChart';
import { useRunUsage, type DetailsApi } from './useRunDetails';

export function ChartsView({ api, runId }: { api: DetailsApi; runId: string }) {
  const usage = useRunUsage(api, runId, true);
  if (!usage.logsKnown) return <LoadingLine />;
  const charts = [
    { title: 'Simulation progress', series: usage.progress, colour: 'var(--teal-bright)' },
    { title: 'CPU', series: usage.cpu, colour: 'var(--teal)' },
    { title: 'Memory', series: usage.mem, colour: 'var(--amber)' },
    { title: 'Disk', series: usage.disk, colour: 'var(--green)' },
  ];
  const shown = charts.filter((chart) => chart.series !== undefined);
  if (shown.length === 0) {
    return (
      <div style={{ padding: 40, textAlign: 'center', color: 'var(--ink-mute)' }}>
        <div aria-hidden="true" style={{ fontSize: 28 }}>
          ▦
        </div>
        <div>No usage data available for this run.</div>
      </div>
    );
  }
  return (
    <div style={{ display: 'grid', gap: 12 }}>
      {shown.map(
        (chart) =>
          chart.series !== undefined && (
            <UsageChart
              key={chart.title}
              title={chart.title}
              series={chart.series}
              colour={chart.colour}
            />
          ),
      )}
    </div>
  );
}
