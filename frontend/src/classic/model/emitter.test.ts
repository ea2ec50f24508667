import { describe, expect, it, vi } from 'vitest';
import { Emitter, ProgressIndicator } from './emitter';

describe('Emitter', () => {
  it('calls its listeners in order of attachment with the sender, until detached', () => {
    const owner = { name: 'model' };
    const emitter = new Emitter(owner);
    const heard: string[] = [];
    emitter.attach((sender) => heard.push(`a:${sender.name}`));
    const detachB = emitter.attach(() => heard.push('b'));
    emitter.attach(() => heard.push('c'));
    emitter.notify();
    detachB();
    detachB();
    emitter.notify();
    expect(heard).toEqual(['a:model', 'b', 'c', 'a:model', 'c']);
  });

  it('calls a listener attached during a notification from the next one on', () => {
    const emitter = new Emitter(null);
    const heard: string[] = [];
    emitter.attach(() => {
      heard.push('first');
      if (heard.length === 1) emitter.attach(() => heard.push('late'));
    });
    emitter.notify();
    emitter.notify();
    expect(heard).toEqual(['first', 'first', 'late']);
  });
});

describe('ProgressIndicator', () => {
  it('hands both ways of setting a message to its callback, or to the console', () => {
    const seen: string[] = [];
    const indicator = new ProgressIndicator((text) => seen.push(text));
    indicator.setMessage('one');
    indicator.message = 'two';
    expect(seen).toEqual(['one', 'two']);
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    new ProgressIndicator().setMessage('three');
    expect(log).toHaveBeenCalledWith('three');
    log.mockRestore();
  });
});
