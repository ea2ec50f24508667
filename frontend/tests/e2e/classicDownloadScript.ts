// A script for the program's page that runs a classic download transaction
// (window.vaskorClassic, program/classic.ts) of a model whose local copy is
// a folder. Its arguments: account id, token, API base, CHID, folder; `body`
// goes on with `session`, `model` and `transaction` (just made, not yet
// under way) and answers the script's result.
export function classicDownloadScript(body: string): string {
  return `
    const [accountId, token, apiBase, chid, dir] = arguments;
    const done = arguments[arguments.length - 1];
    const c = window.vaskorClassic;
    (async () => {
      await window.__VASKOR__.invoke('set_vk_creds', { token });
      const db = await c.openDatabase('vaskor.' + accountId);
      const config = new c.CredentialSet({ type: 'vaskor', account_id: accountId, token });
      const session = new c.Session(db, config, new c.CredentialStore(), { apiBase });
      await session.mList.addLocalFromDir(chid, dir);
      await session.mList.syncDbRemote();
      const model = (await session.mList.models()).get(chid);
      const transaction = model.s3ToLocal();
      ${body}
    })().then(done, (error) => done({ thrown: String(error) }));`;
}
