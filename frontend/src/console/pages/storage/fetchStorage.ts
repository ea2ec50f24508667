// The organisation's stored results, in bytes.
import type { ApiClient } from '../../../core/apiClient';
import { readAnswerJson } from '../../../core/boundedAnswer';

export interface StorageUse {
  standard: number;
  archived: number;
}

export async function fetchStorage(api: ApiClient, accountId: string): Promise<StorageUse> {
  const response = await api.request(`/orgs/${accountId}/storage`);
  if (!response.ok) throw new Error(`Storage request failed (${response.status})`);
  return ((await readAnswerJson(response)) as { data: StorageUse }).data;
}
