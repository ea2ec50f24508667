/*
 * Answers the compile-time version text; building without the macro fails.
 */
#include "app/version.hpp"

#ifndef VASKOR_PROGRAM_VERSION
#error "VASKOR_PROGRAM_VERSION must name the program's version"
#endif

namespace vaskor {

const char* program_version() {
    return VASKOR_PROGRAM_VERSION;
}

}  // namespace vaskor
