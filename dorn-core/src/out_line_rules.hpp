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
