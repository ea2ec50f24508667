/*
 * Turns one request to the sign-in callback address into a reply. handle_callback_request logs the
 * method and the target with its query values masked. A body that failed to read or is not UTF-8
 * gets 400. The reply is 404 unless a plain decimal Content-Length is present without
 * Transfer-Encoding. Otherwise the body is parsed as a form, and the request is accepted only when
 * its state field equals the expected state. Only an accepted reply carries the parsed fields,
 * which the caller hands on.
 */
#include "auth/callback_request.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdio>

#include "auth/auth_log.hpp"
#include "auth/percent_codec.hpp"
#include "auth/sign_in_page.hpp"
#include "auth/utf8.hpp"

namespace vaskor::auth {

namespace {

constexpr const char* kPlainText = "text/plain; charset=UTF-8";
constexpr const char* kStateMismatch = "the sign-in response didn't match this sign-in request";

bool is_decimal_number(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A chunked request never counts as a form post here; "12" passes, while "+12", " 12" and an empty
// value do not.
bool declares_body_length(const CallbackRequest& request) {
    if (request.transfer_encoding) return false;
    return request.content_length && is_decimal_number(*request.content_length);
}

}  // namespace

// "post" becomes "Post" and "GET" becomes "Get".
std::string method_display_name(std::string_view method) {
    std::string out;
    out.reserve(method.size());
    for (std::size_t i = 0; i < method.size(); ++i) {
        const auto c = static_cast<unsigned char>(method[i]);
        out.push_back(static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c)));
    }
    return out;
}

// Keeps every key and masks every value: "/cb?code=abc&x" becomes "/cb?code=***&***", and
// "/cb?a=1&&b" becomes "/cb?a=***&&***". A target without '?' is returned unchanged.
std::string redact_target(std::string_view target) {
    const auto question = target.find('?');
    if (question == std::string_view::npos) return std::string(target);
    std::string out(target.substr(0, question + 1));
    std::string_view query = target.substr(question + 1);
    bool first = true;
    while (true) {
        const auto amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        if (!first) out.push_back('&');
        first = false;
        const auto eq = piece.find('=');
        if (eq != std::string_view::npos) {
            out.append(piece.substr(0, eq)).append("=***");
        } else if (!piece.empty()) {
            out.append("***");
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

// Pieces without '=' are dropped, and a repeated key keeps its last value: "a=1&b&a=2" gives {a:
// "2"}. Only the raw key is logged, never a value.
CallbackFields parse_callback_form(std::string_view body) {
    CallbackFields fields;
    while (true) {
        const auto amp = body.find('&');
        const std::string_view piece = body.substr(0, amp);
        const auto eq = piece.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = piece.substr(0, eq);
            auth_log()->info("auth callback field: {}", key);
            fields.insert_or_assign(decode_form_value(key),
                                    decode_form_value(piece.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return fields;
}

CallbackReply handle_callback_request(const CallbackRequest& request, std::string_view state,
                                      std::FILE* console) {
    fmt::print(console, "received request! method: {}, url: {}\n",
               method_display_name(request.method), redact_target(request.target));

    std::optional<std::string> read_error = request.read_error;
    // A read error from the server wins over the UTF-8 check, and both come before the 404 check,
    // so an unreadable body always gets 400.
    if (!read_error && !is_utf8(request.body)) read_error = "stream did not contain valid UTF-8";
    if (read_error) {
        fmt::print(console, "could not read sign-in callback: {}\n", *read_error);
        return {400, kPlainText, "Bad Request", std::nullopt};
    }
    if (!declares_body_length(request)) return {404, kPlainText, "Not Found", std::nullopt};
    CallbackFields fields = parse_callback_form(request.body);
    // Only the browser that was sent to this sign-in's page knows its state.
    const auto returned = fields.find("state");
    // A missing state and a wrong one are refused alike; the reply carries no fields, so nothing
    // is handed over and the listener keeps waiting.
    if (returned == fields.end() || returned->second != state) {
        fmt::print(console, "sign-in callback refused: {}\n", kStateMismatch);
        return {400, "text/html", std::string(sign_in_refused_page()), std::nullopt};
    }
    return {200, "text/html", std::string(sign_in_received_page()), std::move(fields)};
}

}  // namespace vaskor::auth
