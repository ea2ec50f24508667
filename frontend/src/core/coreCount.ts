// A run asks for 1 to 32 cores, named "Cores<n>" as an instance type.

export function isValidCoreCount(n: unknown): boolean {
  return typeof n === 'number' && Number.isInteger(n) && n >= 1 && n <= 32;
}

export function coreCountInstanceType(n: number): string {
  if (!isValidCoreCount(n)) throw new RangeError(`A run can use 1 to 32 cores, not ${n}`);
  return `Cores${n}`;
}
