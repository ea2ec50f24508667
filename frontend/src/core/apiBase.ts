// The service API base that both interfaces give their API client.
import { apiHostOrigin } from './config';

export const apiBaseUrl: string = `${apiHostOrigin}/v5`;

// Scheme, host and port of the API base: the password sign-in posts there.
export const apiOrigin: string = new URL(apiBaseUrl).origin;
