import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfirmDialog } from './ConfirmDialog';

afterEach(cleanup);

function renderDialog() {
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  render(
    <ConfirmDialog
      title="Delete project"
      confirmLabel="Delete"
      confirmColor="var(--red-fill)"
      onConfirm={onConfirm}
      onCancel={onCancel}
    >
      <p>Every simulation goes with it.</p>
    </ConfirmDialog>,
  );
  return { onConfirm, onCancel, dialog: screen.getByRole('alertdialog') };
}

describe('ConfirmDialog', () => {
  it('is a modal alert dialog labelled by its title, with the confirm button focused', () => {
    const { dialog } = renderDialog();
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(screen.getByRole('alertdialog', { name: 'Delete project' })).toBe(dialog);
    const confirm = screen.getByRole('button', { name: 'Delete' });
    expect(document.activeElement).toBe(confirm);
    expect(confirm.style.background).toBe('var(--red-fill)');
    expect(confirm.style.color).toBe('var(--on-fill)');
  });

  it.each([
    ['Escape on the document', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
    [
      'Escape inside the dialog',
      () => fireEvent.keyDown(screen.getByText('Delete'), { key: 'Escape' }),
    ],
    [
      'a click on the backdrop',
      () => fireEvent.click(screen.getByTestId('confirm-dialog-backdrop')),
    ],
    ['Cancel', () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
  ])('%s cancels', (_name, act) => {
    const { onConfirm, onCancel } = renderDialog();
    act();
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it.each([
    [
      'a click on the body',
      () => fireEvent.click(screen.getByText('Every simulation goes with it.')),
    ],
    ['a click on the title', () => fireEvent.click(screen.getByText('Delete project'))],
    ['another key', () => fireEvent.keyDown(document.body, { key: 'Enter' })],
  ])('%s does nothing', (_name, act) => {
    const { onConfirm, onCancel } = renderDialog();
    act();
    expect(onCancel).not.toHaveBeenCalled();
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it('confirms with the confirm button', () => {
    const { onConfirm, onCancel } = renderDialog();
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).not.toHaveBeenCalled();
  });

  it('stops listening for Escape once closed', () => {
    const { onCancel } = renderDialog();
    cleanup();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onCancel).not.toHaveBeenCalled();
  });
});
