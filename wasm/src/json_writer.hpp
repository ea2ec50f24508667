#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarnex {

// Appends compact JSON (no spaces) to a string. The caller writes a valid
// document; the writer only places the commas and escapes strings.
class JsonWriter {
  public:
    JsonWriter() = default;
    explicit JsonWriter(std::size_t expected_size) { out_.reserve(expected_size); }

    JsonWriter& begin_object() { return open('{'); }
    JsonWriter& end_object() { return close('}'); }
    JsonWriter& begin_array() { return open('['); }
    JsonWriter& end_array() { return close(']'); }
    JsonWriter& key(std::string_view name);
    JsonWriter& number(std::uint64_t value);
    JsonWriter& string(std::string_view text);
    JsonWriter& null();

    std::string take() { return std::move(out_); }

  private:
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    void separate();

    std::string out_;
    bool needs_comma_ = false;
};

}  // namespace zarnex
