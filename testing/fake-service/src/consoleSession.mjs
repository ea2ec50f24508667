// The console's web session: POST /v5/login sets a session cookie that the
// API then takes in place of a bearer token, POST /v5/signup creates an
// organisation when the reCAPTCHA token is the stand-in's, and
// /recaptcha/api.js is the stand-in for the provider's script.
import { randomUUID } from "node:crypto";
import { readForm, send, sendText } from "./http.mjs";

export const SESSION_COOKIE = "vaskor_session";

// The token the stand-in's execute answers for a site key and an action.
export function standInRecaptchaToken(siteKey, action) {
  return `standin-recaptcha.${action}.${Buffer.from(siteKey).toString("base64url")}`;
}

// The stand-in defines the same global as the provider's script; its
// execute answers standInRecaptchaToken.
const standInScript = `(() => {
  const toBase64Url = (text) =>
    btoa(String.fromCharCode(...new TextEncoder().encode(text)))
      .replace(/\\+/g, '-').replace(/\\//g, '_').replace(/=+$/, '');
  window.grecaptcha = {
    ready(callback) { setTimeout(callback, 0); },
    execute(siteKey, options) {
      return Promise.resolve('standin-recaptcha.' + options.action + '.' + toBase64Url(siteKey));
    },
  };
})();
`;

// The bearer header the request's session cookie stands for, or ''.
export function sessionBearer(req) {
  for (const part of (req.headers.cookie ?? "").split(";")) {
    const [name, ...value] = part.trim().split("=");
    if (name === SESSION_COOKIE && value.length > 0)
      return `Bearer ${value.join("=")}`;
  }
  return "";
}

// Answers the request when it is one of the session's; false otherwise.
export async function consoleSessionRoutes({
  req,
  res,
  path,
  state,
  userByName,
  issueToken,
  log,
}) {
  if (path === "/recaptcha/api.js" && req.method === "GET") {
    state.recaptchaLoads = (state.recaptchaLoads ?? 0) + 1;
    send(res, 200, standInScript, {
      "Content-Type": "text/javascript; charset=utf-8",
    });
    return true;
  }
  if (path === "/v5/login" && req.method === "POST") {
    const form = await readForm(req);
    const user = userByName(
      form.get("account_id") ?? "",
      form.get("username") ?? "",
    );
    if (!user || user.password !== form.get("password")) {
      sendText(res, 401, "Unknown account, user name or password.");
      return true;
    }
    log(`console sign-in of ${user.username}`);
    send(res, 200, "", {
      "Set-Cookie": `${SESSION_COOKIE}=${issueToken(user)}; Path=/; HttpOnly; SameSite=Lax`,
    });
    return true;
  }
  if (path === "/v5/signup" && req.method === "POST") {
    const form = await readForm(req);
    const company = form.get("companyname") ?? "";
    const username = form.get("admin_username") ?? "";
    const email = form.get("admin_email") ?? "";
    const token = form.get("g-recaptcha-response") ?? "";
    if (!/^standin-recaptcha\.signup\.[A-Za-z0-9_-]+$/.test(token)) {
      sendText(res, 400, "The reCAPTCHA check failed. Please try again.");
      return true;
    }
    if (company === "" || username === "" || !email.includes("@")) {
      sendText(
        res,
        400,
        "A company name, a username and an email address are needed.",
      );
      return true;
    }
    state.signups = [
      ...(state.signups ?? []),
      { id: randomUUID(), company, username, email },
    ];
    log(`sign-up of ${company}`);
    send(res, 201, "");
    return true;
  }
  return false;
}
