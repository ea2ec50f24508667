#pragma once
// What the sign-in listener does with one request, apart from the socket
// work: the answer, the console line, and the callback's form fields.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vaskor::auth {

// The decoded form fields of the callback's body; a later field replaces an
// earlier one with the same key.
using CallbackFields = std::unordered_map<std::string, std::string>;

struct CallbackRequest {
    std::string method;  // as sent, e.g. "POST"
    std::string target;  // path and query as sent
    // The values of the "Content-Length" and "Transfer-Encoding" headers.
    std::optional<std::string> content_length;
    std::optional<std::string> transfer_encoding;
    std::string body;
    // Set when the body could not be read; the text says why.
    std::optional<std::string> read_error;
};

struct CallbackReply {
    int status = 200;
    std::string content_type;
    std::string body;
    // The callback's fields when this request ends the wait.
    std::optional<CallbackFields> fields;
};

// Writes "received request! ..." to `console` and answers:
// 400 "Bad Request" when the body is unreadable or not UTF-8, 404 "Not Found"
// when no body length was declared, 400 with the sign-in refused page when
// the body's field "state" is not `state` byte for byte, otherwise 200 with
// the sign-in received page and the body's form fields. Only field keys are
// logged, never values.
CallbackReply handle_callback_request(const CallbackRequest& request, std::string_view state,
                                      std::FILE* console = stderr);

// Splits a form body at '&' and each piece at its first '='; pieces without
// '=' are skipped; keys and values go through decode_form_value.
CallbackFields parse_callback_form(std::string_view body);

// "Get", "Post", ...: the method with only its first letter in upper case.
std::string method_display_name(std::string_view method);

// The request target with every query value replaced by "***", so that no
// callback value reaches the console.
std::string redact_target(std::string_view target);

}  // namespace vaskor::auth
