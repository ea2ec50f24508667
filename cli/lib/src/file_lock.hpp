#pragma once
// An exclusive lock on an open file, held by its open file description and
// released when the last descriptor of it is closed (or its process ends).

#include <string>

#include "result.hpp"

namespace vaskor::cli {

// Takes the lock without waiting: true when taken, false when another open
// of the file holds it; the system's error text for any other failure.
Result<bool, std::string> try_lock_exclusive(int fd);

}  // namespace vaskor::cli
