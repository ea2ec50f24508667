// While an update that the user accepted in the offer dialog downloads and
// installs, a line at the bottom of the window says how much of the package
// has arrived; when the update fails it says why until it is closed. Plain
// DOM, so that both interfaces show the same line.

const statusId = 'update-status';

function mebibytes(bytes: number): string {
  return `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;
}

export function downloadingText(version: string, arrived: number, total?: number): string {
  const size = total ? `${mebibytes(arrived)} of ${mebibytes(total)}` : mebibytes(arrived);
  return `Downloading the update to ${version}: ${size}`;
}

export const installingText = (version: string) => `Installing the update to ${version}...`;

export const failedText = (version: string, error: unknown) =>
  `The update to ${version} failed: ${error instanceof Error ? error.message : String(error)}`;

function statusElement(): { line: HTMLDivElement; text: HTMLSpanElement } {
  let line = document.getElementById(statusId) as HTMLDivElement | null;
  if (!line) {
    line = document.createElement('div');
    line.id = statusId;
    Object.assign(line.style, {
      position: 'fixed',
      left: '50%',
      bottom: '16px',
      transform: 'translateX(-50%)',
      maxWidth: 'min(720px, calc(100vw - 32px))',
      boxSizing: 'border-box',
      padding: '8px 16px',
      borderRadius: '4px',
      background: '#323232',
      color: '#fff',
      font: '13px/1.5 system-ui, sans-serif',
      overflowWrap: 'anywhere',
      zIndex: '3000',
      display: 'flex',
      gap: '12px',
      alignItems: 'center',
    });
    const text = document.createElement('span');
    line.append(text);
    document.body.append(line);
  }
  return { line, text: line.firstElementChild as HTMLSpanElement };
}

// Shows `message` in the status line (made when missing); a failure is an
// alert with a button that closes it.
export function showUpdateStatus(message: string, failed = false): void {
  const { line, text } = statusElement();
  line.setAttribute('role', failed ? 'alert' : 'status');
  text.textContent = message;
  line.querySelector('button')?.remove();
  if (failed) {
    const close = document.createElement('button');
    close.type = 'button';
    close.textContent = 'Close';
    Object.assign(close.style, {
      background: 'none',
      border: 'none',
      color: '#90caf9',
      font: 'inherit',
      cursor: 'pointer',
    });
    close.addEventListener('click', () => line.remove());
    line.append(close);
  }
}
