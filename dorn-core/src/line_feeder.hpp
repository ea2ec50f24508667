// Splits a stream of bytes into lines and hands on only the lines that may fit a rule.
#pragma once

#include "out_line_rules.hpp"

namespace vaskor {

// Lines whose first byte after leading spaces cannot begin a rule are passed over without being
// held or checked, 64 bytes at a time.
class LineFeeder {
  public:
    explicit LineFeeder(OutLineRules& rules) : rules_(rules) {}

    // Hands on the lines in [begin, end) that end there; returns where the data to keep for
    // the next call starts (an unfinished line, or fewer than 64 bytes).
    const char* feed(const char* begin, const char* end);

    // At the end of the stream: hands on what is left, whose last line has no line break.
    void finish(const char* begin, const char* end);

  private:
    OutLineRules& rules_;
    // The next byte to look at belongs to the start of a line or to its leading spaces.
    bool at_line_start_ = true;
};

}  // namespace vaskor
