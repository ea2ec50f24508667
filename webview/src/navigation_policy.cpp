#include "navigation_policy.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "page_loads.hpp"

namespace webview {

namespace {

// The scheme of `url` in lower case ("https"), empty when there is none.
std::string scheme_of(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    const bool valid = std::isalpha(static_cast<unsigned char>(scheme.front())) != 0 &&
                       std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                           return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
                       });
    if (!valid) return {};
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

}  // namespace

bool is_outside_address(std::string_view url) {
    const std::string scheme = scheme_of(url);
    if (scheme == "mailto") return url.size() > 7;
    // A web address names a host: "https://host...".
    return (scheme == "http" || scheme == "https") &&
           url.substr(scheme.size()).starts_with("://") && url.size() > scheme.size() + 3;
}

Navigation window_navigation(std::string_view own_origin, std::string_view url) {
    if (!own_origin.empty() && origin_of(url) == own_origin) return Navigation::Load;
    return is_outside_address(url) ? Navigation::OpenOutside : Navigation::Refuse;
}

Navigation popup_navigation(std::string_view url) {
    if (url.empty() || url == "about:blank") return Navigation::Load;
    return is_outside_address(url) ? Navigation::OpenOutside : Navigation::Refuse;
}

}  // namespace webview
