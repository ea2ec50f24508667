// Reading a service file for display: at most a given number of bytes of
// it, decoded as UTF-8, with a note of what could not be shown. A file of
// any size costs no more memory than the limit.

export interface FilePreviewText {
  text: string;
  notes: string[];
}

export function cutNote(limit: number): string {
  const mib = limit / (1024 * 1024);
  const size = Number.isInteger(mib) ? `${mib} MiB` : `${limit} bytes`;
  return `The file is larger than ${size}; only its beginning is shown.`;
}
export const notUtf8Note =
  'The file is not valid UTF-8; the bytes that could not be read are shown as �.';

export async function readBoundedText(
  body: ReadableStream<Uint8Array>,
  limit: number,
): Promise<FilePreviewText> {
  const { bytes, cut } = await readBoundedBytes(body, limit);
  return decodeBounded(bytes, cut ? limit : undefined);
}

export class TimeLimitError extends Error {}

// At most `limit` bytes of a body, and whether it had more (the rest is not
// read). With a time limit, a body that has not ended by then is cancelled
// and the read fails with `TimeLimitError`.
export async function readBoundedBytes(
  body: ReadableStream<Uint8Array>,
  limit: number,
  timeLimitMs?: number,
): Promise<{ bytes: Uint8Array; cut: boolean }> {
  const reader = body.getReader();
  let late = false;
  const timer =
    timeLimitMs === undefined
      ? undefined
      : setTimeout(() => {
          late = true;
          reader.cancel().catch(() => {});
        }, timeLimitMs);
  const chunks: Uint8Array[] = [];
  let length = 0;
  let cut = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (late) throw new TimeLimitError(`not read within ${timeLimitMs} ms`);
      if (done) break;
      if (length + value.length > limit) {
        chunks.push(value.subarray(0, limit - length));
        length = limit;
        cut = true;
        await reader.cancel();
        break;
      }
      chunks.push(value);
      length += value.length;
    }
  } finally {
    clearTimeout(timer);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return { bytes, cut };
}

// `cutAt` is the limit that cut the bytes short, none for a whole file.
export function decodeBounded(bytes: Uint8Array, cutAt: number | undefined): FilePreviewText {
  const cut = cutAt !== undefined;
  const notes: string[] = [];
  // A cut can split the last character: drop its incomplete bytes.
  let end = bytes.length;
  if (cut) {
    let back = 0;
    while (back < 3 && end - back > 0 && (bytes[end - 1 - back] & 0xc0) === 0x80) back++;
    const lead = bytes[end - 1 - back];
    if (lead !== undefined && lead >= 0xc0) {
      const needed = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
      if (back + 1 < needed) end -= back + 1;
    }
    notes.push(cutNote(cutAt));
  }
  const kept = bytes.subarray(0, end);
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(kept);
  } catch {
    text = new TextDecoder('utf-8').decode(kept);
    notes.unshift(notUtf8Note);
  }
  return { text, notes };
}
