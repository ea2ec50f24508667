#pragma once

#include "namelist_error.hpp"
#include "namelist_token.hpp"
#include "result.hpp"
#include "source_cursor.hpp"

namespace zarnex {

// Reads the token that starts at the cursor and moves the cursor past it.
// The cursor must not be at the end of its text.
Result<Token, NamelistError> read_token(SourceCursor& cursor);

}  // namespace zarnex
