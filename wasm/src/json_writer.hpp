#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarnex {

// Appends compact JSON (no spaces) to a string. The caller writes a valid
// document; the writer only places the commas and escapes strings.
class JsonWriter {
  public:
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
