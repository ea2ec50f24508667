/*
 * Builds the two HTML pages that the listener answers the browser with: one for a callback it took
 * and one for a callback it refused. Both are assembled by page() from three fixed pieces, with
 * the title, heading and line placed between them, so they share one look. Each page is built once
 * into a function-local static, and the returned string_view points into that static's storage.
 */
#include "auth/sign_in_page.hpp"

#include <string>

namespace vaskor::auth {

namespace {

// The page up to its title, from the title to the card's text, and after it.
constexpr std::string_view kHead = R"html(<!doctype html>
<html lang="en">
  <head>
    <meta charset="utf-8">
    <meta name="viewport" content="width=device-width, initial-scale=1">
    <meta name="color-scheme" content="light dark">
)html";
// Light colours are the default and are swapped for dark ones when the browser prefers a dark
// scheme. The logo is inline SVG inside the card, above the heading.
constexpr std::string_view kStyleAndLogo = R"html(    <style>
      :root {
        color-scheme: light dark;
        --bg: #f4f6f8;
        --card: #ffffff;
        --text: #1d2329;
        --muted: #5b6670;
        --border: #e2e6ea;
        --accent: #2e9b46;
      }
      @media (prefers-color-scheme: dark) {
        :root {
          --bg: #15191d;
          --card: #1f252b;
          --text: #e8ecef;
          --muted: #a3adb6;
          --border: #2f363d;
          --accent: #4cc265;
        }
      }
      * {
        box-sizing: border-box;
      }
      html,
      body {
        height: 100%;
        margin: 0;
      }
      body {
        display: flex;
        align-items: center;
        justify-content: center;
        padding: 1.5rem 1.25rem;
        background: var(--bg);
        color: var(--text);
        font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial,
          sans-serif;
        line-height: 1.55;
        -webkit-font-smoothing: antialiased;
      }
      .card {
        width: 100%;
        max-width: 26rem;
        padding: 2.5rem 2.25rem 2rem;
        text-align: center;
        background: var(--card);
        border: 1px solid var(--border);
        border-radius: 12px;
        box-shadow: 0 10px 30px rgba(0, 0, 0, 0.08), 0 2px 6px rgba(0, 0, 0, 0.05);
      }
      .logo {
        display: block;
        width: 96px;
        height: 96px;
        margin: 0 auto 1.25rem;
      }
      h1 {
        display: flex;
        align-items: center;
        justify-content: center;
        gap: 0.5rem;
        margin: 0 0 0.5rem;
        font-size: 1.375rem;
        font-weight: 600;
        letter-spacing: -0.01em;
      }
      .check {
        color: var(--accent);
        font-size: 1.5rem;
        line-height: 1;
        flex: none;
      }
      p {
        margin: 0;
        color: var(--muted);
        font-size: 0.9375rem;
        overflow-wrap: anywhere;
      }
      .brand {
        margin-top: 1.75rem;
        padding-top: 1rem;
        border-top: 1px solid var(--border);
        color: var(--muted);
        font-size: 0.75rem;
        font-weight: 600;
        letter-spacing: 0.22em;
        text-transform: uppercase;
      }
      @media (max-width: 30rem) {
        .card {
          padding: 2rem 1.25rem 1.5rem;
          border-radius: 10px;
        }
        h1 {
          font-size: 1.25rem;
        }
      }
    </style>
  </head>
  <body>
    <main class="card">
      <svg class="logo" width="96" height="96" viewBox="0 0 96 96" role="img" aria-label="Vaskor"
        xmlns="http://www.w3.org/2000/svg">
        <title>Vaskor</title>
        <g stroke-linejoin="round">
          <path d="M48 18 L70 40 L48 52 Z" fill="#3399dd" />
          <path d="M48 18 L26 40 L48 52 Z" fill="#339933" />
          <path d="M26 40 L48 52 L48 84 Z" fill="#339933" opacity="0.85" />
          <path d="M70 40 L48 52 L48 84 Z" fill="#3399dd" opacity="0.85" />
          <path d="M38 60 L48 52 L58 60 L48 84 Z" fill="#dd9944" />
        </g>
        <g fill="none" stroke="#969696" stroke-width="3" stroke-linecap="round">
          <path d="M34 22 C28 16 32 9 39 7" />
          <path d="M62 22 C68 16 64 9 57 7" />
        </g>
      </svg>
)html";
// Closes the card with the brand line below the text, then ends the document.
constexpr std::string_view kTail = R"html(      <div class="brand">Vaskor</div>
    </main>
  </body>
</html>
)html";

// Inserts its arguments as they are, without escaping, so heading and line must already be HTML;
// the received page's heading carries a span of markup. The title is prefixed with "Vaskor – ",
// which uses an en dash.
std::string page(std::string_view title, std::string_view heading, std::string_view line) {
    std::string out;
    out.append(kHead)
        .append("    <title>Vaskor – ")
        .append(title)
        .append("</title>\n")
        .append(kStyleAndLogo)
        .append("      <h1>")
        .append(heading)
        .append("</h1>\n      <p>")
        .append(line)
        .append("</p>\n")
        .append(kTail);
    return out;
}

}  // namespace

// Built on the first call, thread-safely as a function-local static, and kept for the program's
// life, so the returned view stays valid.
std::string_view sign_in_received_page() {
    static const std::string received =
        page("Sign-in received",
             R"(<span class="check" aria-hidden="true">&#10003;</span> Sign-in received)",
             "You can close this tab and return to the Vaskor client.");
    return received;
}

// Answered for a callback whose state does not match the waiting sign-in. It has the same layout
// as the received page, without the check mark.
std::string_view sign_in_refused_page() {
    static const std::string refused =
        page("Sign-in not accepted", "Sign-in not accepted",
             "This answer does not belong to the sign-in the Vaskor client is waiting for. "
             "Start the sign-in again from the Vaskor client.");
    return refused;
}

}  // namespace vaskor::auth
