// How far a simulation has got, in simulated seconds and wall-clock time.

export interface SimProgressWire {
  start_time: number;
  last_time: number;
  end_time: number;
}

export interface WallProgressWire {
  start_time: string | Date;
  last_time: string | Date;
}

// A copy of a run (running or stored) and, when known, its progress.
export interface PresenceProgressWire {
  present: boolean;
  sim?: SimProgressWire;
  wall?: WallProgressWire;
}

// The output reader's answer for a local .out file.
export interface OutFileInfo {
  start_time?: number | null;
  end_time?: number | null;
  time_steps?: {
    name?: string;
    values: { x?: number | null; y?: string | null }[];
  };
}

export class RunProgress {
  readonly sim: { start_time: number; last_time: number; end_time: number };
  readonly wall: { start_time: Date; last_time: Date };

  // Accepts the wire form and a stored clone of a RunProgress alike; texts
  // without an offset read as local time.
  constructor(presence: { sim?: SimProgressWire; wall?: WallProgressWire }) {
    const { sim, wall } = presence;
    if (!sim || !wall) throw new TypeError('a run progress needs both sim and wall');
    this.sim = { start_time: sim.start_time, last_time: sim.last_time, end_time: sim.end_time };
    this.wall = { start_time: new Date(wall.start_time), last_time: new Date(wall.last_time) };
  }

  static fromRunData(data: OutFileInfo | null | undefined): RunProgress | undefined {
    const values = data?.time_steps?.values ?? [];
    if (values.length === 0) return undefined;
    const first = values[0];
    const last = values[values.length - 1];
    const present = (v: unknown) => v !== undefined && v !== null;
    if (
      !present(data?.start_time) ||
      !present(data?.end_time) ||
      !present(last.x) ||
      !present(first.y) ||
      !present(last.y)
    ) {
      return undefined;
    }
    return new RunProgress({
      present: true,
      sim: {
        start_time: data!.start_time as number,
        last_time: last.x as number,
        end_time: data!.end_time as number,
      },
      wall: { start_time: first.y as string, last_time: last.y as string },
    } as PresenceProgressWire);
  }
}

export function progressFraction(progress: RunProgress): number {
  const { start_time, last_time, end_time } = progress.sim;
  return (last_time - start_time) / (end_time - start_time);
}

export function progressPercent(progress: RunProgress): number {
  return 100 * progressFraction(progress);
}

export function progressFigures(
  presence: PresenceProgressWire | null | undefined,
): { current: number; total: number } | undefined {
  if (!presence?.present || !presence.sim || !presence.wall) return undefined;
  return { current: presence.sim.last_time, total: presence.sim.end_time };
}
