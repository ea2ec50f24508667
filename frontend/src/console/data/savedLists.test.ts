import { cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { saveList, useSavedList, type ListOwner } from './savedLists';

afterEach(cleanup);

const isName = (value: unknown): value is string => typeof value === 'string';

describe('useSavedList', () => {
  it.each([
    ['nothing kept', undefined, undefined],
    ['a list', ['a', 'b'], ['a', 'b']],
    ['a list with items of another shape', ['a', 7, null, { id: 'x' }, 'b'], ['a', 'b']],
  ])('reads %s once per owner', async (_c, kept, shown) => {
    const owner: ListOwner = { accountId: '40718830', userId: `u-${String(_c)}` };
    if (kept !== undefined) await saveList('workspaces', owner, kept);
    const { result } = renderHook(() => useSavedList('workspaces', owner, isName));
    expect(result.current).toEqual({ read: false, list: undefined });
    await waitFor(() => expect(result.current).toEqual({ read: true, list: shown }));
  });

  it('keeps the lists of two users of one account apart, and reads nothing without an owner', async () => {
    const alice: ListOwner = { accountId: '40718831', userId: 'alice' };
    await saveList('workspaceTabs', alice, ['mine']);
    const bob = renderHook(() =>
      useSavedList('workspaceTabs', { accountId: '40718831', userId: 'bob' }, isName),
    );
    await waitFor(() => expect(bob.result.current).toEqual({ read: true, list: undefined }));
    const nobody = renderHook(() => useSavedList('workspaceTabs', undefined, isName));
    expect(nobody.result.current).toEqual({ read: true, list: undefined });
  });
});
