// Update packages for the updater, which fetches them from
// GET /client/packages/<name>. A test puts a package's bytes with
// PUT /testing/packages/<name>; with ?holdAfter=<bytes> every download
// sends that many bytes and then waits until
// POST /testing/packages/<name>/continue, so that a test sees the download
// part-way. GET /testing/packages/<name> tells how many downloads began and
// how many are held.
import { notFound, readBody, send, sendJson } from './http.mjs';

const NAME = '([A-Za-z0-9._-]+)';
const served = new RegExp(`^/client/packages/${NAME}$`);
const control = new RegExp(`^/testing/packages/${NAME}(/continue)?$`);

export function releasePackageRoutes() {
  // name -> { data, holdAfter, downloads, held: Set of resume functions }
  const packages = new Map();

  function find(name) {
    const entry = packages.get(name);
    if (!entry) throw notFound('UnknownNotFound', 'No such package', `There is no package ${name}.`);
    return entry;
  }

  const status = (name, entry) => ({
    name,
    size: entry.data.length,
    holdAfter: entry.holdAfter,
    downloads: entry.downloads,
    held: entry.held.size,
  });

  async function download(res, entry) {
    entry.downloads += 1;
    const { data, holdAfter } = entry;
    const headers = { 'Content-Type': 'application/octet-stream' };
    if (holdAfter === null || holdAfter >= data.length) return send(res, 200, data, headers);
    res.writeHead(200, { ...headers, 'Content-Length': String(data.length) });
    res.write(data.subarray(0, holdAfter));
    await new Promise((resume) => {
      entry.held.add(resume);
      res.once('close', () => {
        entry.held.delete(resume);
        resume();
      });
    });
    if (!res.destroyed) res.end(data.subarray(holdAfter));
  }

  function resumeAll(entry) {
    const held = [...entry.held];
    entry.held.clear();
    for (const resume of held) resume();
    return held.length;
  }

  // Answers true when the request was one of these routes.
  async function handle(req, res, url) {
    const path = url.pathname;
    const get = served.exec(path);
    if (get && req.method === 'GET') {
      await download(res, find(get[1]));
      return true;
    }
    const ctl = control.exec(path);
    if (!ctl) return false;
    const [, name, resume] = ctl;
    if (resume && req.method === 'POST') {
      const entry = find(name);
      sendJson(res, 200, { ...status(name, entry), resumed: resumeAll(entry) });
      return true;
    }
    if (!resume && req.method === 'PUT') {
      const previous = packages.get(name);
      if (previous) resumeAll(previous);
      const hold = url.searchParams.get('holdAfter');
      const entry = {
        data: await readBody(req),
        holdAfter: hold === null ? null : Math.max(0, Number.parseInt(hold, 10) || 0),
        downloads: 0,
        held: new Set(),
      };
      packages.set(name, entry);
      sendJson(res, 200, status(name, entry));
      return true;
    }
    if (!resume && req.method === 'GET') {
      sendJson(res, 200, status(name, find(name)));
      return true;
    }
    return false;
  }

  // Lets every held download finish (the service is closing).
  function close() {
    for (const entry of packages.values()) resumeAll(entry);
  }

  return { handle, close };
}
