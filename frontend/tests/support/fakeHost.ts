// A desktop adapter stand-in over in-memory files.
import { vi } from 'vitest';
import type { DesktopAdapter } from '../../src/core/desktopAdapter';
import type { OutFileInfo } from '../../src/core/runProgress';

export function fakeHost(overrides: Partial<DesktopAdapter> = {}) {
  const files = new Map<string, string>();
  const appData = new Map<string, string>();
  const progress = new Map<string, OutFileInfo>();
  const host: DesktopAdapter = {
    pickFile: vi.fn(async () => undefined),
    pickDirectory: vi.fn(async () => undefined),
    readTextFile: vi.fn(async (path: string) => files.get(path)),
    readAppDataFile: vi.fn(async (name: string) => appData.get(name)),
    writeAppDataFile: vi.fn(async (name: string, text: string) => {
      appData.set(name, text);
    }),
    readLocalProgress: vi.fn(async (path: string) => progress.get(path)),
    openSmokeview: vi.fn(async () => {}),
    downloadRun: vi.fn(async () => {}),
    notify: vi.fn(async () => {}),
    ...overrides,
  };
  return { host, files, appData, progress };
}

export function outData(lastX: number, end = 100): OutFileInfo {
  return {
    start_time: 0,
    end_time: end,
    time_steps: {
      values: [
        { x: 1, y: '2024-01-01T10:00:00' },
        { x: lastX, y: '2024-01-01T10:05:00' },
      ],
    },
  };
}
