// POST /orgs/{acct}/projects/{number}/merge with the target project's number
// as the text body: every run of project {number} moves to the target, which
// is answered; project {number} and its budget are deleted. An unknown
// project on either side is 404, a project merged into itself 400.
import { badRequest, readBody, sendData } from "./http.mjs";

export function projectMergeRoutes({ route, state, findProject, now }) {
  return [
    route("POST", "/orgs/:acct/projects/:number/merge", async (c) => {
      const source = findProject(decodeURIComponent(c.params.number));
      const target = findProject(
        (await readBody(c.req)).toString("utf8").trim(),
      );
      if (target === source)
        throw badRequest(
          "Invalid merge",
          "A project cannot merge into itself.",
        );
      const t = now();
      for (const run of state.runs) {
        if (
          run.account_id === c.user.account_id &&
          run.project_number === source.number
        ) {
          run.project_id = target.id;
          run.project_number = target.number;
          run.update_ms = t;
        }
      }
      state.projects = state.projects.filter((p) => p !== source);
      sendData(c.res, target);
    }),
  ];
}
