#pragma once
// The program's version text (SemVer), compiled into its own small unit so
// that a build can link the same application with another version.

namespace vaskor {

const char* program_version();

}  // namespace vaskor
