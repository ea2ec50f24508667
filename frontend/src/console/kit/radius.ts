// Corner radii of the console, in pixels.
export const radius = {
  small: 4,
  control: 6,
  container: 8,
  pill: 9999,
} as const;
