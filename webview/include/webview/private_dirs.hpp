#pragma once
// The program's own folders (configuration, data, cache and the web view's
// data folder) hold saved sign-ins and their tokens, so no other local user
// may enter them: they are created 0700, and folders left by an older
// version with wider permissions are narrowed at start.

#include <string>
#include <vector>

#include "webview/app_dirs.hpp"

namespace webview {

// Creates each of the program's folders that is missing (its parents as
// usual, the folder itself 0700) and takes group and other permissions off
// each one that exists. A link is never followed, and a folder that is a link,
// not a folder or someone else's is left as it is. Answers one warning text
// per folder that could not be made private; the start goes on regardless.
std::vector<std::string> make_private_dirs(const AppDirs& dirs);

}  // namespace webview
