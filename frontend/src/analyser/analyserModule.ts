import { FdsParseError } from './FdsParseError';
import type { Allocation, Analysis } from './types';

interface ZarnexExports {
  memory: WebAssembly.Memory;
  zarnex_alloc(length: number): number;
  zarnex_free(address: number, length: number): void;
  zarnex_analyse(address: number, length: number, processes: number): bigint;
  zarnex_allocate(address: number, length: number, processes: number): bigint;
}

type Entry = 'zarnex_analyse' | 'zarnex_allocate';

type Reply<T> =
  { ok: T } | { error: { message: string; line: number | null; column: number | null } };

const MAX_PROCESSES = 4294967295;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function checkProcessCount(processes: number, minimum: number): void {
  if (!Number.isInteger(processes) || processes < minimum || processes > MAX_PROCESSES) {
    throw new RangeError(`Invalid number of MPI processes: ${processes}`);
  }
}

/**
 * The analyser module's exports as two methods. Each call copies its input
 * into the module's memory, and frees both the input and the reply buffer.
 * A call that fails inside the module (a trap, or the engine's stack running
 * out) leaves the instance's memory and stack pointer in an unknown state,
 * so the instance is replaced before the next call.
 */
export class AnalyserModule {
  private exports: ZarnexExports;

  constructor(private readonly module: WebAssembly.Module) {
    this.exports = AnalyserModule.instantiate(module);
  }

  private static instantiate(module: WebAssembly.Module): ZarnexExports {
    return new WebAssembly.Instance(module, {}).exports as unknown as ZarnexExports;
  }

  /** The module's current linear memory. */
  get memory(): WebAssembly.Memory {
    return this.exports.memory;
  }

  analyse(input: string | Uint8Array, processes = 0): Analysis {
    checkProcessCount(processes, 0);
    const bytes = typeof input === 'string' ? encoder.encode(input) : input;
    return this.call<Analysis>('zarnex_analyse', bytes, processes);
  }

  allocate(meshCells: readonly number[], processes: number): Allocation {
    checkProcessCount(processes, 1);
    return this.call<Allocation>(
      'zarnex_allocate',
      encoder.encode(JSON.stringify(meshCells)),
      processes,
    );
  }

  private call<T>(entry: Entry, bytes: Uint8Array, processes: number): T {
    let replyText: string;
    try {
      replyText = this.exchange(entry, bytes, processes);
    } catch (error) {
      this.exports = AnalyserModule.instantiate(this.module);
      throw error;
    }
    const reply = JSON.parse(replyText) as Reply<T>;
    if ('error' in reply) {
      const { message, line, column } = reply.error;
      throw new FdsParseError(message, line ?? undefined, column ?? undefined);
    }
    return reply.ok;
  }

  private exchange(entry: Entry, bytes: Uint8Array, processes: number): string {
    const exports = this.exports;
    const input = exports.zarnex_alloc(bytes.length) >>> 0;
    let result: bigint;
    try {
      new Uint8Array(exports.memory.buffer, input, bytes.length).set(bytes);
      result = BigInt.asUintN(64, exports[entry](input, bytes.length, processes));
    } catch (error) {
      // Free the input even so; after a trap that may fail too, and the
      // first failure is the one to report.
      try {
        exports.zarnex_free(input, bytes.length);
      } catch {
        // the instance is replaced by the caller
      }
      throw error;
    }
    exports.zarnex_free(input, bytes.length);
    const address = Number(result >> 32n);
    const length = Number(result & 0xffffffffn);
    // The memory may have grown during the call: take a fresh view.
    const text = decoder.decode(new Uint8Array(exports.memory.buffer, address, length));
    exports.zarnex_free(address, length);
    return text;
  }
}

export type AnalyserSource = WebAssembly.Module | BufferSource | Response | string | URL;

async function compileSource(source: AnalyserSource): Promise<WebAssembly.Module> {
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) {
    return WebAssembly.compile(source);
  }
  const response = source instanceof Response ? source : await fetch(source);
  if (!response.ok) {
    throw new Error(`Failed to load zarnex.wasm: ${response.status} ${response.statusText}`);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

/** Compiles (or fetches and compiles) the module and instantiates it without imports. */
export async function loadAnalyserModule(source: AnalyserSource): Promise<AnalyserModule> {
  return new AnalyserModule(await compileSource(source));
}
