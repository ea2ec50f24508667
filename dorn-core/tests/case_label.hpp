// Short, stable names for table cases in test listings: letters and digits of the case's
// text, everything else as '_'.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vaskor {

inline std::string case_label(std::string_view text) {
    std::string label;
    for (const char c : text.substr(0, 48)) {
        label += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return label.empty() ? "empty" : label;
}

}  // namespace vaskor
