// The console's way back to the classic page, which then opens the same
// account.
import { switchToClassic } from '../core/interfaceSwitch';
import { downloadsInProgress } from '../core/runningDownloads';

export const downloadRunningQuestion =
  "A download is still running. If you switch now, its files still arrive, but its progress isn't shown and its directory isn't recorded as the model's local copy. Switch anyway?";

export function confirmSwitchToClassic(): void {
  if (downloadsInProgress() && !window.confirm(downloadRunningQuestion)) return;
  switchToClassic({ resume: true });
}
