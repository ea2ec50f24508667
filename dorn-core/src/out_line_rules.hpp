// The rules that turn the lines of an FDS .out file, one after another, into an OutFileInfo.
#pragma once

#include <optional>
#include <string_view>

#include "out_file_info.hpp"
#include "out_patterns.hpp"

namespace vaskor {

class OutLineRules {
  public:
    OutLineRules();

    // False when a line whose first non-blank byte is `first` cannot fit any rule, so the
    // line may be passed over unread. Blanks here are the ASCII ones; a byte of a multi-byte
    // character may start Unicode white space and so keeps the line.
    static bool may_fit(char first) {
        return first == 'S' || first == 'T' || static_cast<unsigned char>(first) >= 0x80;
    }

    // One line without its line break, as read from the file.
    void take_line(std::string_view raw);

    OutFileInfo finish() &&;

  private:
    void take_step(std::string_view line);
    void take_size(std::string_view line);

    OutPatterns patterns_;
    OutFileInfo info_;
    std::optional<LocalDateTime> pending_;
};

}  // namespace vaskor
