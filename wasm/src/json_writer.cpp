/*
 * Builds compact JSON by appending to one string, where a single flag decides whether the next
 * item needs a comma. Values and openings call separate first; closings and values set the flag;
 * openings and keys clear it, so neither a container's first item nor a key's value gets a comma.
 */
#include "json_writer.hpp"

#include <charconv>

namespace zarnex {

void JsonWriter::separate() {
    if (needs_comma_) out_ += ',';
}

JsonWriter& JsonWriter::open(char bracket) {
    separate();
    out_ += bracket;
    needs_comma_ = false;
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    out_ += bracket;
    needs_comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    string(name);
    out_ += ':';
    // string() has just set the flag, so it is cleared again; otherwise the value would be written
    // as "name":,1.
    needs_comma_ = false;
    return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
    separate();
    // The largest 64-bit value has 20 digits, so the buffer always holds the result.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
    needs_comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    needs_comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    separate();
    out_ += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            default:
                if (byte < 0x20) {
                    out_ += "\\u00";
                    out_ += hex[byte >> 4];
                    out_ += hex[byte & 0xF];
                } else {
                    out_ += c;
                }
        }
    }
    out_ += '"';
    needs_comma_ = true;
    return *this;
}

}  // namespace zarnex
