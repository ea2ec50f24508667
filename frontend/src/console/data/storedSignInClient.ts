// The console's API client in the program, made from the stored sign-in's
// token. A password sign-in on the console's own sign-in page replaces that
// token with the service's session cookie; the replaced token is remembered
// for the window's session, so that the console started again from the same
// stored sign-in (a reload) asks with the cookie alone and is not sent back
// to the sign-in page by the token the service no longer takes.
import { ApiClient } from '../../core/apiClient';
import { BearerTokenProvider } from '../../core/tokenProviders';

const REPLACED_TOKEN_KEY = 'VaskorConsoleReplacedToken';

function replacedToken(): string | null {
  try {
    return sessionStorage.getItem(REPLACED_TOKEN_KEY);
  } catch {
    return null;
  }
}

export class StoredSignInClient extends ApiClient {
  readonly #token: string;

  constructor(token: string, apiEndpoint: string) {
    super(replacedToken() === token ? undefined : new BearerTokenProvider(token), {
      api_endpoint: apiEndpoint,
    });
    this.#token = token;
  }

  override forgetToken(): void {
    try {
      sessionStorage.setItem(REPLACED_TOKEN_KEY, this.#token);
    } catch (error) {
      console.error('could not remember the replaced sign-in', error);
    }
    super.forgetToken();
  }
}
