import type { Linter } from 'eslint';

export function importBoundaries(root: string): Linter.Config;
declare const config: Linter.Config[];
export default config;
