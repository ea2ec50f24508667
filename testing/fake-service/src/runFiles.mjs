// Run files of the storage and running phases (err, input, out) with
// entity tags, and the uploads of a running run's results to storage.
// Tests steer them through the service state:
// - `run.fileTexts['<phase>:<type>']` replaces a file's text;
// - `state.runFileFaults.cut` answers that many file requests with their
//   headers and half of the body, then drops the connection;
// - `state.uploadPlan` {runningPolls, outcome}: an upload answers "running"
//   to its first `runningPolls` status requests, then `outcome`.
import { createHash } from "node:crypto";
import { HttpError, notFound, send, sendData, sendText } from "./http.mjs";
import { inputFileText, outFileText } from "./seed.mjs";
import { ulid } from "./random.mjs";

function errText(run) {
  const lines = [
    " Starting FDS ...",
    ` MPI Process      0 started on node-${run.location.Hetzner}`,
  ];
  if (run.phase === "failed")
    lines.push(
      " ERROR: Numerical Instability - FDS stopped (CHID: " + run.chid + ")",
    );
  return lines.join("\n") + "\n";
}

const RUNNING_PHASES = new Set(["starting", "running", "storing"]);

// The text of a file in a phase, or undefined when the run has none there.
function fileText(run, phase, type, now) {
  const override = run.fileTexts?.[`${phase}:${type}`];
  if (override !== undefined) return override;
  if (type === "err") return run.started_ms ? errText(run) : undefined;
  if (phase === "running" && !RUNNING_PHASES.has(run.phase)) return undefined;
  if (phase === "storage" && run.snapshots.length === 0) return undefined;
  if (type === "input") return inputFileText(run);
  const at = phase === "storage" ? run.snapshots.at(-1).time_ms : now;
  return outFileText(run, at);
}

export function entityTag(text) {
  return `"${createHash("sha256").update(text).digest("hex").slice(0, 20)}"`;
}

export function runFileRoutes({ route, state, findRun, now, random }) {
  state.runFileFaults = { cut: 0 };
  state.uploadPlan = { runningPolls: 1, outcome: "completed" };
  const uploads = new Map();

  return [
    route("GET", "/runs/:id/(?<type>err|input|out)", (c) => {
      const run = findRun(c.user, c.params.id);
      const phase = c.url.searchParams.get("phase");
      if (phase !== "running" && phase !== "storage")
        return sendText(c.res, 400, "phase must be running or storage");
      const text = fileText(run, phase, c.params.type, now());
      if (text === undefined) return sendText(c.res, 404, "");
      const etag = entityTag(text);
      const headers = {
        ETag: etag,
        "Content-Type": "text/plain; charset=utf-8",
      };
      if (phase === "storage" && run.snapshots.length > 0)
        headers["Last-Modified"] = new Date(
          run.snapshots.at(-1).time_ms,
        ).toUTCString();
      // The client sends the tag it holds back in a header named ETag.
      if (c.req.headers.etag === etag) return send(c.res, 304, "", headers);
      if (state.runFileFaults.cut > 0) {
        state.runFileFaults.cut -= 1;
        const body = Buffer.from(text);
        c.res.writeHead(200, { ...headers, "Content-Length": body.length });
        c.res.write(body.subarray(0, Math.floor(body.length / 2)), () =>
          c.res.destroy(),
        );
        return;
      }
      send(c.res, 200, text, headers);
    }),
    route("POST", "/runs/:id/uploads", (c) => {
      const run = findRun(c.user, c.params.id);
      if (run.phase !== "running") {
        throw new HttpError(
          409,
          "Other",
          "Not running",
          `Run ${run.run_id} is not running.`,
        );
      }
      const t = now();
      const snap = { id: `snap_${ulid(t, random)}`, time_ms: t };
      run.snapshots.push(snap);
      const upload = {
        id: `upl_${ulid(t, random)}`,
        run_id: run.run_id,
        polls: 0,
        plan: { ...state.uploadPlan },
      };
      uploads.set(upload.id, upload);
      sendData(c.res, {
        id: upload.id,
        status: "running",
        snapshot_id: snap.id,
      });
    }),
    route("GET", "/runs/:id/uploads/:upload", (c) => {
      const run = findRun(c.user, c.params.id);
      const upload = uploads.get(c.params.upload);
      if (!upload || upload.run_id !== run.run_id)
        throw notFound(
          "UnknownNotFound",
          "No such upload",
          `There is no upload ${c.params.upload}.`,
        );
      upload.polls += 1;
      const status =
        upload.polls <= upload.plan.runningPolls
          ? "running"
          : upload.plan.outcome;
      sendData(c.res, { id: upload.id, status });
    }),
  ];
}
