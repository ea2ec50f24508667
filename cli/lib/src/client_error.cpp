/*
 * Turns a ClientError into one line of display text by visiting its alternative with one overload
 * per kind. It also shortens long error text for display without splitting a UTF-8 character.
 */
#include "client_error.hpp"

#include <fmt/format.h>

#include "http_status.hpp"

namespace vaskor::cli {
namespace {

struct Display {
    std::string operator()(const ClientError::Service& e) const { return debug_string(e.document); }
    // When the body is present, it is quoted in the message next to the parse error; otherwise
    // only the status, error and URL are shown.
    std::string operator()(const ClientError::Deserialization& e) const {
        if (e.body) {
            return fmt::format("Status: {} Cloud not parse \"{}\" due to error: {} URL: {}",
                               status_text(e.status), *e.body, e.error, e.url);
        }
        return fmt::format("Status: {} Error: {} URL: {}", status_text(e.status), e.error, e.url);
    }
    std::string operator()(const ClientError::Transport& e) const { return e.error.text(); }
    std::string operator()(const ClientError::Other& e) const { return e.text; }
    std::string operator()(const ClientError::Untar& e) const { return e.text; }
    std::string operator()(const ClientError::ExtractError& e) const { return e.text; }
};

}  // namespace

std::string format_client_error(const ClientError& error) {
    return std::visit(Display{}, error.value());
}

// Texts of up to limit bytes come back unchanged. Longer ones are cut at limit, backed up to a
// character start, and given a marker with the original byte count, so the result is longer than
// limit. For "héllo" (6 bytes) with limit 2, byte 2 continues "é", so the cut becomes 1 and the
// result is "h… (6 bytes in all)".
std::string shown_error_text(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    const std::size_t whole = text.size();
    std::size_t cut = limit;
    // Back up over continuation bytes (10xxxxxx) to a character's start.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + fmt::format("… ({} bytes in all)", whole);
}

}  // namespace vaskor::cli
