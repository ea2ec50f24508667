#pragma once

#include <cstddef>
#include <string_view>

#include "namelist_token.hpp"

namespace zarnex {

// Walks over UTF-8 text byte by byte while keeping the line and the column
// (in code points) of the current byte.
class SourceCursor {
  public:
    explicit SourceCursor(std::string_view text) : text_(text) {}

    bool at_end() const { return offset_ >= text_.size(); }
    std::size_t offset() const { return offset_; }
    Position position() const { return position_; }
    std::string_view text() const { return text_; }

    // The byte `ahead` places after the current one, or '\0' past the end.
    char peek(std::size_t ahead = 0) const {
        return offset_ + ahead < text_.size() ? text_[offset_ + ahead] : '\0';
    }
    bool has(std::size_t ahead) const { return offset_ + ahead < text_.size(); }

    void advance() {
        const auto byte = static_cast<unsigned char>(text_[offset_]);
        ++offset_;
        if (byte == '\n') {
            ++position_.line;
            position_.column = 0;
        } else if ((byte & 0xC0U) != 0x80U) {
            ++position_.column;
        }
    }

    std::string_view since(std::size_t start) const { return text_.substr(start, offset_ - start); }

  private:
    std::string_view text_;
    std::size_t offset_ = 0;
    Position position_;
};

}  // namespace zarnex
