// Deployment settings of the pages. Each has one default; a build can replace
// it through a Vite environment variable (a local build points them at the
// fake service on 127.0.0.1).

function setting(value: string | undefined, fallback: string): string {
  return value !== undefined && value !== '' ? value : fallback;
}

// Origin of the service's API host (scheme, host and port, no path).
export const apiHostOrigin: string = setting(
  import.meta.env.VITE_VASKOR_API_ORIGIN,
  'https://api.vaskor.online',
);

// Origin of the maker's web site (sign-in, distributions, releases).
export const webSiteOrigin: string = setting(
  import.meta.env.VITE_VASKOR_WEB_ORIGIN,
  'https://vaskor.com',
);
