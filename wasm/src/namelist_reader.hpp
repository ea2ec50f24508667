#pragma once

#include <optional>
#include <string_view>

#include "namelist_error.hpp"
#include "namelist_group.hpp"
#include "result.hpp"
#include "source_cursor.hpp"

namespace zarnex {

// Reads the namelist groups of a text one by one.
//
// A group starts with an ampersand that is the first non-blank character
// of a line; any other text between groups is ignored. The group ends with
// its slash (the rest of that line is ignored), at the end of the text, or,
// when the slash is missing, just before the next line that starts a group.
// Inside a group, "!" starts a comment that runs to the end of the line.
class NamelistReader {
  public:
    explicit NamelistReader(std::string_view text) : cursor_(text) {}

    // The next group, nothing at the end of the text, or the reader's error.
    std::optional<Result<NamelistGroup, NamelistError>> next();

  private:
    bool skip_to_group();
    bool line_starts_group() const;

    SourceCursor cursor_;
};

}  // namespace zarnex
