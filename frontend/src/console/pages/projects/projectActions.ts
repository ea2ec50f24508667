// The project request that the API client has no method for.
import type { ApiClient } from '../../../core/apiClient';

// Moves every simulation of project `number` into project `target`; the
// service then deletes project `number`.
export async function mergeProject(
  api: ApiClient,
  accountId: string,
  number: string,
  target: string,
): Promise<void> {
  const response = await api.request(
    `/orgs/${accountId}/projects/${encodeURIComponent(number)}/merge`,
    { method: 'POST', body: target },
  );
  if (response.status < 200 || response.status > 299) {
    throw new Error(`merge failed: ${response.status}`);
  }
}
