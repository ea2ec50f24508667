import assert from "node:assert/strict";
import { test } from "node:test";
import { api, login, withService } from "./helpers.mjs";

test("a simulation membership is sent as its plain text; a workspace is created from its name as the body", () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const workspace = service.state.workspaces[0];
    const path = `/orgs/${acct}/workspaces/${workspace.id}/simulations/atrium_smoke_fill`;
    const answer = await call(path, { method: "PUT", body: "exclude" });
    assert.equal(answer.status, 200);
    const { data } = await answer.json();
    assert.deepEqual(
      data.simulations.find((s) => s.chid === "atrium_smoke_fill"),
      { membership: "exclude", chid: "atrium_smoke_fill" },
    );
    assert.equal(
      (await call(path, { method: "PUT", body: '"exclude"' })).status,
      400,
    );

    const created = await call(`/orgs/${acct}/workspaces`, {
      method: "POST",
      body: " Reviews ",
    });
    assert.equal(created.status, 201);
    assert.equal((await created.json()).data.name, "Reviews");
    const blank = await call(`/orgs/${acct}/workspaces`, {
      method: "POST",
      body: " ",
    });
    assert.equal(blank.status, 400);
  }));

test("workspace details list whole projects, single inclusions and exclusions and the simulations that result", () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const workspace = service.state.workspaces[0];
    const path = `/orgs/${acct}/workspaces/${workspace.id}`;
    const [wholeProject] = workspace.projects;
    const broughtIn = service.state.runs.find(
      (r) => r.account_id === acct && r.project_number === wholeProject,
    ).chid;
    const excluded = await call(`${path}/simulations/${broughtIn}`, {
      method: "PUT",
      body: "exclude",
    });
    assert.equal(excluded.status, 200);

    const { data } = await (await call(path)).json();
    assert.deepEqual(data.project_numbers, workspace.projects);
    assert.deepEqual(data.included_chids, [
      "hospital_ward_b",
      "lecture_theatre",
    ]);
    assert.deepEqual(data.excluded_chids, [broughtIn]);
    const chids = data.simulations.map((s) => s.chid);
    assert.ok(
      !chids.includes(broughtIn),
      "an excluded simulation is not in the workspace",
    );
    assert.ok(chids.includes("hospital_ward_b"));
    for (const s of data.simulations) {
      const runs = service.state.runs.filter((r) => r.chid === s.chid);
      const newest = runs.reduce(
        (a, b) => (b.open_ms > a.open_ms ? b : a),
        runs[0],
      );
      assert.equal(s.project_number, newest?.project_number ?? null, s.chid);
    }

    const missing = await call(`/orgs/${acct}/workspaces/no-such-workspace`);
    assert.equal(missing.status, 404);
  }));
