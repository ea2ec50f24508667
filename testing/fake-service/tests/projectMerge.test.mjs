import assert from "node:assert/strict";
import { test } from "node:test";
import { api, login, withService } from "./helpers.mjs";

test("a merge moves every run of the project to the target and deletes the project", () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const withRuns = (number) =>
      service.state.runs.filter((r) => r.project_number === number);
    const source = service.state.projects.find(
      (p) => withRuns(p.number).length > 0,
    );
    const target = service.state.projects.find((p) => p !== source);
    const moving = withRuns(source.number);
    const before = Math.max(...moving.map((r) => r.update_ms));
    const answer = await call(
      `/orgs/${acct}/projects/${encodeURIComponent(source.number)}/merge`,
      {
        method: "POST",
        body: target.number,
      },
    );
    assert.equal(answer.status, 200);
    assert.equal((await answer.json()).data.id, target.id);
    assert.equal(withRuns(source.number).length, 0);
    assert.ok(
      moving.every(
        (r) => r.project_id === target.id && r.project_number === target.number,
      ),
    );
    assert.ok(
      moving.every((r) => r.update_ms >= before),
      "moved runs are listed as updated",
    );
    assert.ok(!service.state.projects.includes(source));
  }));

test("a merge with an unknown side or into itself is refused and changes nothing", () =>
  withService(async (service) => {
    const call = api(service, await login(service));
    const acct = service.state.org.account_id;
    const [first, second] = service.state.projects;
    const projectsBefore = [...service.state.projects];
    const runsBefore = JSON.stringify(
      service.state.runs.map((r) => r.project_number),
    );
    for (const [from, to, status] of [
      [first.number, "no-such-project", 404],
      ["no-such-project", second.number, 404],
      [first.number, first.number, 400],
    ]) {
      const answer = await call(
        `/orgs/${acct}/projects/${encodeURIComponent(from)}/merge`,
        {
          method: "POST",
          body: to,
        },
      );
      assert.equal(answer.status, status, `${from} into ${to}`);
    }
    assert.deepEqual(service.state.projects, projectsBefore);
    assert.equal(
      JSON.stringify(service.state.runs.map((r) => r.project_number)),
      runsBefore,
    );
  }));
