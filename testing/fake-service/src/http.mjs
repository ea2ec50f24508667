// Answer helpers: JSON:API envelopes, error documents, the 401 error body,
// CORS for the program's pages, request bodies.
import { randomUUID } from 'node:crypto';

export class HttpError extends Error {
  constructor(status, code, title, detail = title) {
    super(title);
    this.status = status;
    this.code = code;
    this.title = title;
    this.detail = detail;
  }
}

export const notFound = (code = 'UnknownNotFound', title = 'Not found', detail) =>
  new HttpError(404, code, title, detail);
export const badRequest = (title, detail) => new HttpError(400, 'Other', title, detail);

export function errorDocument(status, code, title, detail = title) {
  return { errors: [{ id: randomUUID(), status: String(status), code, title, detail }] };
}

// The body of every 401 answer.
export function vkErrorBody(code, title, detail = title) {
  return { id: randomUUID(), code, status: '401', title, detail };
}

export function send(res, status, body, headers = {}) {
  const buffer = Buffer.isBuffer(body) ? body : Buffer.from(body ?? '', 'utf8');
  res.writeHead(status, { 'Content-Length': buffer.length, ...headers });
  res.end(buffer);
}

export function sendJson(res, status, value, headers = {}) {
  send(res, status, JSON.stringify(value), { 'Content-Type': 'application/json', ...headers });
}

export function sendData(res, data, status = 200) {
  sendJson(res, status, { data });
}

export function sendText(res, status, text) {
  send(res, status, text, { 'Content-Type': 'text/plain; charset=utf-8' });
}

export function sendHtml(res, status, html) {
  send(res, status, html, { 'Content-Type': 'text/html; charset=utf-8' });
}

export function sendError(res, error) {
  if (error.status === 401) {
    sendJson(res, 401, vkErrorBody(error.code, error.title, error.detail));
  } else {
    sendJson(res, error.status, errorDocument(error.status, error.code, error.title, error.detail));
  }
}

// The program's pages (custom scheme) and pages served from the loopback
// address may call the API with credentials.
export function allowedOrigin(origin) {
  if (!origin) return false;
  if (origin === 'vaskor://localhost') return true;
  return /^http:\/\/(127\.0\.0\.1|localhost)(:\d{1,5})?$/.test(origin);
}

// Sets the CORS headers; answers true when the request was a preflight and
// has been answered.
export function cors(req, res) {
  const origin = req.headers.origin;
  if (allowedOrigin(origin)) {
    res.setHeader('Access-Control-Allow-Origin', origin);
    res.setHeader('Access-Control-Allow-Credentials', 'true');
    res.setHeader(
      'Access-Control-Expose-Headers',
      'Content-Range, Content-Length, Accept-Ranges, ETag, Last-Modified',
    );
    res.setHeader('Vary', 'Origin');
  }
  if (req.method !== 'OPTIONS' || !req.headers['access-control-request-method']) return false;
  if (allowedOrigin(origin)) {
    res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, DELETE, OPTIONS');
    const asked = req.headers['access-control-request-headers'];
    if (asked) res.setHeader('Access-Control-Allow-Headers', asked);
    res.setHeader('Access-Control-Max-Age', '600');
  }
  send(res, 204, '');
  return true;
}

const MAX_BODY = 64 * 1024 * 1024;

export function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new HttpError(413, 'TooLarge', 'The request body is too large.'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export async function readJson(req) {
  const text = (await readBody(req)).toString('utf8');
  try {
    return JSON.parse(text);
  } catch {
    throw new HttpError(400, 'JsonPayloadError', 'The body is not JSON.');
  }
}

export async function readForm(req) {
  return new URLSearchParams((await readBody(req)).toString('utf8'));
}

export function escapeHtml(text) {
  return String(text)
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}
