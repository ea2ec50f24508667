import assert from "node:assert/strict";
import { test } from "node:test";
import { runInNewContext } from "node:vm";
import { password, withService } from "./helpers.mjs";

const form = (fields) => ({
  method: "POST",
  headers: { "Content-Type": "application/x-www-form-urlencoded" },
  body: new URLSearchParams(fields),
});

test("a console sign-in sets a session cookie that the API takes in place of a token", () =>
  withService(async (service) => {
    const acct = service.state.org.account_id;
    const wrong = await fetch(
      `${service.origin}/v5/login`,
      form({ account_id: acct, username: "alice", password: "nope" }),
    );
    assert.equal(wrong.status, 401);
    assert.equal(wrong.headers.get("set-cookie"), null);
    const right = await fetch(
      `${service.origin}/v5/login`,
      form({ account_id: acct, username: "alice", password }),
    );
    assert.equal(right.status, 200);
    const cookie = right.headers.get("set-cookie");
    assert.match(
      cookie,
      /^vaskor_session=[^;]+; Path=\/; HttpOnly; SameSite=Lax$/,
    );
    const me = await fetch(`${service.origin}/v5/me`, {
      headers: { Cookie: cookie.split(";")[0] },
    });
    assert.equal(me.status, 200);
    assert.equal((await me.json()).data.username, "alice");
    const without = await fetch(`${service.origin}/v5/me`);
    assert.equal(without.status, 401);
    const forged = await fetch(`${service.origin}/v5/me`, {
      headers: { Cookie: "vaskor_session=forged" },
    });
    assert.equal(forged.status, 401);
  }));

test("sign-up takes the stand-in script's token and refuses others with a text", () =>
  withService(async (service) => {
    const script = await fetch(
      `${service.origin}/recaptcha/api.js?render=site-key`,
    );
    assert.equal(script.status, 200);
    assert.match(script.headers.get("content-type"), /javascript/);
    const sandbox = {
      setTimeout,
      btoa,
      TextEncoder,
      String,
      window: {},
    };
    runInNewContext(await script.text(), sandbox);
    const grecaptcha = sandbox.window.grecaptcha;
    await new Promise((resolve) => grecaptcha.ready(resolve));
    const token = await grecaptcha.execute("site-key", { action: "signup" });
    const fields = {
      companyname: "Harbour Fire",
      admin_username: "admin",
      admin_email: "admin@harbour.example",
    };
    for (const [bad, text] of [
      ["", "The reCAPTCHA check failed. Please try again."],
      [
        await grecaptcha.execute("site-key", { action: "login" }),
        "The reCAPTCHA check failed. Please try again.",
      ],
    ]) {
      const refused = await fetch(
        `${service.origin}/v5/signup`,
        form({ ...fields, "g-recaptcha-response": bad }),
      );
      assert.equal(refused.status, 400);
      assert.equal(await refused.text(), text);
    }
    const made = await fetch(
      `${service.origin}/v5/signup`,
      form({ ...fields, "g-recaptcha-response": token }),
    );
    assert.equal(made.status, 201);
    assert.deepEqual(
      service.state.signups.map(({ company, username, email }) => ({
        company,
        username,
        email,
      })),
      [
        {
          company: "Harbour Fire",
          username: "admin",
          email: "admin@harbour.example",
        },
      ],
    );
  }));
