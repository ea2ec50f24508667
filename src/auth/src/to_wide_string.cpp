/*
 * Converts UTF-8 text to NUL-terminated UTF-16 for Windows calls, refusing text with embedded NULs
 * or invalid UTF-8.
 */
#include "auth/open_browser.hpp"
#include "auth/utf8.hpp"

namespace vaskor::auth {

Result<std::vector<char16_t>, IoError> to_wide_string(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return unexpected(
            IoError{IoErrorKind::InvalidInput, "strings passed to WinAPI cannot contain NULs"});
    }
    // Validating first lets the loop trust each lead byte's width and never read past the end.
    if (!is_utf8(text)) {
        return unexpected(IoError{IoErrorKind::InvalidInput, "stream did not contain valid UTF-8"});
    }
    std::vector<char16_t> out;
    out.reserve(text.size() + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Worked example: "é" is C3 A9, of width 2, giving (0x03 << 6) | 0x29 = 0xE9.
        const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = width == 1   ? lead
                        : width == 2 ? lead & 0x1F
                        : width == 3 ? lead & 0x0F
                                     : lead & 0x07;
        for (std::size_t k = 1; k < width; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += width;
        // Beyond the Basic Multilingual Plane a surrogate pair is written: U+1F600 less 0x10000 is
        // 0xF600, which gives D83D and then DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    // Adds the terminating NUL that the Windows wide-string calls need.
    out.push_back(u'\0');
    return out;
}

}  // namespace vaskor::auth
