// The web site's page for a distribution's share link,
// GET /distribution/<account id>/<key>: its name and CHIDs, or a page that
// says the link is unknown.
import { escapeHtml, sendHtml } from './http.mjs';

const sharePath = /^\/distribution\/([^/]+)\/([^/]+)$/;

function page(title, body) {
  return `<!doctype html><title>${escapeHtml(title)}</title><link rel="icon" href="data:,">${body}`;
}

// Answers the request when it is for a share page; false otherwise.
export function sharePage({ req, res, path, state }) {
  const match = sharePath.exec(path);
  if (!match || req.method !== 'GET') return false;
  const [, account, key] = match.map(decodeURIComponent);
  const distribution = state.distributions.find((d) => d.key === key && d.org_id === account);
  if (!distribution) {
    sendHtml(res, 404, page('Not found', '<p>This distribution link is not known.</p>'));
    return true;
  }
  const models = distribution.models
    .map((model) => `<li>${escapeHtml(model.chid)}</li>`)
    .join('');
  sendHtml(
    res,
    200,
    page(distribution.name, `<h1>${escapeHtml(distribution.name)}</h1><ul>${models}</ul>`),
  );
  return true;
}
