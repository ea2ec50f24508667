/*
 * Opens a URL with the shell's "open" verb, converting the URL and the verb to NUL-terminated
 * UTF-16 first.
 */
#include <shellapi.h>
#include <windows.h>

#include "auth/open_browser.hpp"

namespace vaskor::auth {

Result<bool, IoError> open_browser(const std::string& url) {
    auto wide_url = to_wide_string(url);
    if (!wide_url) return unexpected(wide_url.error());
    auto verb = to_wide_string("open");
    if (!verb) return unexpected(verb.error());
    const HINSTANCE result =
        ShellExecuteW(nullptr, reinterpret_cast<LPCWSTR>(verb->data()),
                      reinterpret_cast<LPCWSTR>(wide_url->data()), nullptr, nullptr, SW_SHOW);
    // ShellExecuteW signals success with a value above 32; a refusal by the shell answers false
    // rather than an error.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace vaskor::auth
