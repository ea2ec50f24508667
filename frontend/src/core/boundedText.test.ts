import { describe, expect, it } from 'vitest';
import { cutNote, notUtf8Note, readBoundedText } from './boundedText';

function streamOf(...chunks: number[][]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(new Uint8Array(chunk));
      controller.close();
    },
  });
}

const bytes = (text: string) => [...new TextEncoder().encode(text)];

describe('readBoundedText', () => {
  it('reads a whole UTF-8 file without notes', async () => {
    expect(await readBoundedText(streamOf(bytes('Zeit,°C\n'), bytes('1,2\n')), 100)).toEqual({
      text: 'Zeit,°C\n1,2\n',
      notes: [],
    });
  });

  it('keeps the beginning of a file over the limit, without a split character', async () => {
    // "aé" is 3 bytes; a limit of 2 cuts the é in half.
    const preview = await readBoundedText(streamOf(bytes('aé'), bytes('more')), 2);
    expect(preview).toEqual({ text: 'a', notes: [cutNote(2)] });
    expect(cutNote(2 * 1024 * 1024)).toBe(
      'The file is larger than 2 MiB; only its beginning is shown.',
    );
  });

  it('shows what it can of bytes that are not UTF-8 and says so', async () => {
    const preview = await readBoundedText(streamOf([0x61, 0xff, 0x62]), 100);
    expect(preview).toEqual({ text: 'a\uFFFDb', notes: [notUtf8Note] });
  });
});
