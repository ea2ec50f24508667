#pragma once

#include <stdexcept>
#include <string>

namespace vaskor::updater {

// The one error of the updater. Every function of this module that can fail
// throws it; its what() is the text that the page receives.
class UpdateError : public std::runtime_error {
  public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vaskor::updater
