#pragma once

#include <string>

namespace vaskor::cli {

// "404 Not Found": the status number, a space and its standard reason phrase,
// or "<unknown status code>" for a number without one.
std::string status_text(int status);

}  // namespace vaskor::cli
