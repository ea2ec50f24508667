import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DescriptionDialog } from './DescriptionDialog';

afterEach(cleanup);

function renderDialog(onSave: (text: string) => Promise<string | undefined>) {
  const handlers = { onClose: vi.fn(), onError: vi.fn() };
  render(<DescriptionDialog chid="ATRIUM" description="Old" onSave={onSave} {...handlers} />);
  const field = screen.getByPlaceholderText(
    'e.g. Warehouse fire, sprinklers off',
  ) as HTMLInputElement;
  return { ...handlers, field };
}

const refused = () => Promise.resolve('Failed to set the description of ATRIUM');
const escape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });

describe('DescriptionDialog', () => {
  it('a press outside the card cancels, one on the card does not', () => {
    const { onClose } = renderDialog(refused);
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole('dialog').parentElement as HTMLElement);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('does not cancel while saving', async () => {
    const { field, onClose } = renderDialog(() => new Promise(() => {}));
    await act(async () => fireEvent.keyDown(field, { key: 'Enter' }));
    expect(screen.getByRole('button', { name: 'Saving…' })).toBeTruthy();
    escape();
    fireEvent.mouseDown(screen.getByRole('dialog').parentElement as HTMLElement);
    expect(onClose).not.toHaveBeenCalled();
  });
});
