// A run's timeline as the console draws it, read from the service every
// quarter second: ?origin=<service>&token=<bearer>&run=<run id>.
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import {
  buildTimeline,
  lifecycleStages,
  type RunEvent,
  type SimulatedSeconds,
} from '../../../src/console/lifecycle/buildTimeline';
import { StageRow } from '../../../src/console/lifecycle/StageRow';
import { StageStrip } from '../../../src/console/lifecycle/StageStrip';
import { mountConsoleStylesheet } from '../../../src/console/kit/consoleStylesheet';

const query = new URLSearchParams(location.search);
const origin = query.get('origin') ?? '';
const token = query.get('token') ?? '';
const runId = query.get('run') ?? '';
const stripIds = ['inputs', 'queued', 'running', 'analysed', 'archived'];

interface Presence {
  running: { present: boolean; sim?: { last_time: number; end_time: number } };
}

async function data<T>(path: string): Promise<T> {
  const answer = await fetch(`${origin}/v5${path}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  if (!answer.ok) throw new Error(`${path}: ${answer.status}`);
  return ((await answer.json()) as { data: T }).data;
}

function Timeline() {
  const [events, setEvents] = useState<RunEvent[] | undefined>(undefined);
  const [progress, setProgress] = useState<SimulatedSeconds | undefined>(undefined);
  const [failure, setFailure] = useState('');
  useEffect(() => {
    const read = async () => {
      try {
        const [answer, presence] = await Promise.all([
          data<{ events: RunEvent[] }>(`/runs/${runId}/events`),
          data<Presence>(`/runs/${runId}/progress`),
        ]);
        const sim = presence.running.sim;
        setProgress(sim && { current: sim.last_time, total: sim.end_time });
        setEvents(answer.events);
        setFailure('');
      } catch (error) {
        setFailure(String(error));
      }
    };
    void read();
    const timer = setInterval(() => void read(), 250);
    return () => clearInterval(timer);
  }, []);
  if (events === undefined) return <p>{failure}</p>;
  const entries = buildTimeline(events, lifecycleStages, progress, [`${events.length} events`]);
  const strip = buildTimeline(
    events,
    lifecycleStages.filter((s) => stripIds.includes(s.id)),
  );
  return (
    <main id="timeline" style={{ width: 560, padding: 24, background: 'var(--paper)' }}>
      <div id="strip" style={{ marginBottom: 24 }}>
        <StageStrip stages={strip} />
      </div>
      <div id="rows">
        {entries.map((entry, i) => (
          <StageRow key={entry.id} stage={entry} index={i} isLast={i === entries.length - 1} />
        ))}
      </div>
      <p id="failure">{failure}</p>
    </main>
  );
}

mountConsoleStylesheet(document, '');
createRoot(document.getElementById('root')!).render(<Timeline />);
