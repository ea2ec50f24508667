/*
 * Decides, for each kind of navigation a window's view can make, whether the address loads, is
 * handed to the system browser or is refused. scheme_of and origin_of give the parts that are
 * compared, and is_frame_document recognises a frame's own documents. The window, frame,
 * unattributed and popup rules combine these pieces, and unattributed_navigation falls back to
 * window_navigation for anything that is not a frame document.
 */
#include "navigation_policy.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "page_loads.hpp"

namespace webview {

namespace {

// The scheme of `url` in lower case ("https"), empty when there is none.
std::string scheme_of(std::string_view url) {
    // A URL with no colon, or one whose colon is at index 0 such as ":x", has no scheme and gives
    // an empty result.
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    // The first character must be a letter and the rest letters, digits, '+', '-' or '.'. So
    // "1ab:x" and "a b:x" give an empty scheme.
    const bool valid = std::isalpha(static_cast<unsigned char>(scheme.front())) != 0 &&
                       std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                           return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
                       });
    if (!valid) return {};
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

// A frame's own document: about:srcdoc, or about:blank (with a query or
// not), either with a fragment.
bool is_frame_document(std::string_view url) {
    if (scheme_of(url) != "about") return false;
    // The scheme is "about" here, in any case, so skipping its five letters and the colon leaves
    // "blank?x#y" for "about:blank?x#y".
    std::string_view rest = url.substr(6);
    rest = rest.substr(0, rest.find('#'));
    if (rest == "srcdoc") return true;
    // The query is cut only for blank, so "about:blank?x" is a frame document and "about:srcdoc?x"
    // is not.
    return rest.substr(0, rest.find('?')) == "blank";
}

}  // namespace

bool is_outside_address(std::string_view url) {
    const std::string scheme = scheme_of(url);
    // "mailto:" is 7 characters, so an address must follow it: a bare "mailto:" is not outside.
    if (scheme == "mailto") return url.size() > 7;
    // A web address names a host: "https://host...".
    return (scheme == "http" || scheme == "https") &&
           url.substr(scheme.size()).starts_with("://") && url.size() > scheme.size() + 3;
}

Navigation window_navigation(std::string_view own_origin, std::string_view url) {
    // An empty own origin never matches, because origin_of also answers empty for about:blank and
    // data: URLs, which would otherwise load.
    if (!own_origin.empty() && origin_of(url) == own_origin) return Navigation::Load;
    return is_outside_address(url) ? Navigation::OpenOutside : Navigation::Refuse;
}

Navigation frame_navigation(std::string_view own_origin, std::string_view url) {
    if (is_frame_document(url)) return Navigation::Load;
    return !own_origin.empty() && origin_of(url) == own_origin ? Navigation::Load
                                                               : Navigation::Refuse;
}

Navigation unattributed_navigation(std::string_view own_origin, std::string_view url) {
    return is_frame_document(url) ? Navigation::Load : window_navigation(own_origin, url);
}

Navigation popup_navigation(std::string_view url) {
    if (url.empty() || url == "about:blank") return Navigation::Load;
    return is_outside_address(url) ? Navigation::OpenOutside : Navigation::Refuse;
}

}  // namespace webview
