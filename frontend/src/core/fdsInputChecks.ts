// Checks of an FDS input file before it becomes a local model or a run.
import { baseName, dirName } from './paths';

export type ChidCheck = { ok: true; chid: string } | { ok: false; chid?: string; errors: string[] };

export type FdsInputCheck =
  { ok: true; chid: string; dir: string } | { ok: false; errors: string[] };

const chidPattern = /CHID\s*=\s*'([A-Za-z0-9_-]+)'/;

export function checkChid(text: string): ChidCheck {
  const found = chidPattern.exec(text);
  if (!found) return { ok: false, errors: ['The CHID could not be found in the file.'] };
  const chid = found[1];
  if (chid.length > 40) {
    return { ok: false, chid, errors: ['The CHID is longer than 40 characters.'] };
  }
  return { ok: true, chid };
}

export function checkFdsInputFile(path: string, text: string): FdsInputCheck {
  const name = baseName(path);
  const dot = name.lastIndexOf('.');
  const extension = dot < 0 ? undefined : name.slice(dot + 1);
  if (extension !== 'fds') {
    return { ok: false, errors: ['The file does not have the ".fds" extension.'] };
  }
  const chidCheck = checkChid(text);
  if (!chidCheck.ok && chidCheck.chid === undefined) return { ok: false, errors: chidCheck.errors };
  const chid = chidCheck.chid as string;
  const errors: string[] = [];
  if (name.slice(0, dot) !== chid) errors.push(`The file name does not match the CHID (${chid}).`);
  if (!chidCheck.ok) errors.push(...chidCheck.errors);
  if (errors.length > 0) return { ok: false, errors };
  return { ok: true, chid, dir: dirName(path) };
}
