import assert from "node:assert/strict";
import { test } from "node:test";
import { api, login, withService } from "./helpers.mjs";

const phaseRun = (service, phase) =>
  service.state.runs.find((r) => r.phase === phase);

test("run files carry an entity tag; the same tag sent back answers 304 without a body", () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const run = phaseRun(service, "stored");
    const first = await call(`/runs/${run.run_id}/input?phase=storage`);
    assert.equal(first.status, 200);
    const etag = first.headers.get("etag");
    assert.match(etag, /^"[0-9a-f]{20}"$/);
    assert.ok(first.headers.get("last-modified"));
    assert.match(await first.text(), new RegExp(`&HEAD CHID='${run.chid}'`));
    const again = await call(`/runs/${run.run_id}/input?phase=storage`, {
      headers: { ETag: etag },
    });
    assert.equal(again.status, 304);
    assert.equal(await again.text(), "");
    run.fileTexts = { "storage:input": "changed\n" };
    const changed = await call(`/runs/${run.run_id}/input?phase=storage`, {
      headers: { ETag: etag },
    });
    assert.equal(changed.status, 200);
    assert.notEqual(changed.headers.get("etag"), etag);
    assert.equal(await changed.text(), "changed\n");
  }));

test("files exist only in the phases a run has", () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const cases = [
      ["queued", "running", "out", 404],
      ["running", "running", "out", 200],
      ["queued", "storage", "out", 404],
      ["stored", "storage", "out", 200],
      ["stored", "running", "input", 404],
      ["stored", "elsewhere", "input", 400],
    ];
    for (const [phase, where, type, status] of cases) {
      const run = phaseRun(service, phase);
      const answer = await call(`/runs/${run.run_id}/${type}?phase=${where}`);
      assert.equal(answer.status, status, `${phase} ${where} ${type}`);
    }
  }));

test("a cut file answer sends its headers and half of the body, then drops the connection", () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const run = phaseRun(service, "stored");
    service.state.runFileFaults.cut = 1;
    const cut = await call(`/runs/${run.run_id}/out?phase=storage`);
    assert.equal(cut.status, 200);
    await assert.rejects(cut.text());
    const whole = await call(`/runs/${run.run_id}/out?phase=storage`);
    assert.match(await whole.text(), /Simulation End Time/);
  }));

test("an upload of a running run answers running, then its planned outcome", () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const run = phaseRun(service, "running");
    service.state.uploadPlan = { runningPolls: 2, outcome: "cancelled" };
    const started = await (
      await call(`/runs/${run.run_id}/uploads`, { method: "POST" })
    ).json();
    assert.equal(started.data.status, "running");
    assert.match(started.data.snapshot_id, /^snap_/);
    const statuses = [];
    for (let i = 0; i < 3; i++) {
      const answer = await call(
        `/runs/${run.run_id}/uploads/${started.data.id}`,
      );
      statuses.push((await answer.json()).data.status);
    }
    assert.deepEqual(statuses, ["running", "running", "cancelled"]);
    const unknown = await call(`/runs/${run.run_id}/uploads/upl_none`);
    assert.equal(unknown.status, 404);
    const stored = phaseRun(service, "stored");
    assert.equal(
      (await call(`/runs/${stored.run_id}/uploads`, { method: "POST" })).status,
      409,
    );
  }));

test("an expired token is answered 401 TokenExpired", () =>
  withService(async (service) => {
    const user = service.state.users[0];
    const expired = service.tokens.sign(
      { sub: user.id, account_id: user.account_id },
      -60,
    );
    const answer = await api(service, expired)("/me");
    assert.equal(answer.status, 401);
    assert.equal((await answer.json()).code, "TokenExpired");
  }));
