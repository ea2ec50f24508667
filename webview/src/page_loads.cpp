/*
 * Keeps, for each window label, the window's own origin, the number of the load it shows and the
 * page tokens seen in that load. open sets the origin, committed and ended start or clear a load,
 * and call_made records tokens. The may_* checks go through own_document, which answers only while
 * a load of the own origin is shown. Load numbers come from one counter shared by all windows, so
 * a number never recurs across windows or loads.
 */
#include "page_loads.hpp"

#include <algorithm>
#include <cctype>

namespace webview {

std::string origin_of(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
    const auto end = url.find_first_of("/?#", scheme_end + 3);
    std::string origin(url.substr(0, end));
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return origin;
}

void PageLoads::open(const std::string& label, std::string_view url) {
    // Opening a label again resets its load to 0 and drops its tokens.
    windows_[label] = Window{origin_of(url), 0, {}};
}

void PageLoads::close(const std::string& label) {
    windows_.erase(label);
}

void PageLoads::committed(const std::string& label, std::string_view url) {
    const auto it = windows_.find(label);
    if (it == windows_.end()) return;
    Window& window = it->second;
    window.pages.clear();
    const std::string origin = origin_of(url);
    window.load = !origin.empty() && origin == window.origin ? ++last_load_ : 0;
}

void PageLoads::ended(const std::string& label) {
    const auto it = windows_.find(label);
    if (it == windows_.end()) return;
    it->second.pages.clear();
    it->second.load = 0;
}

std::uint64_t PageLoads::call_made(const std::string& label, const std::string& page) {
    const auto it = windows_.find(label);
    // An unknown window, or one not showing an own-origin load, records nothing and answers 0.
    // may_answer never matches 0, because own_document refuses load 0.
    if (it == windows_.end() || it->second.load == 0) return 0;
    it->second.pages.insert(page);
    return it->second.load;
}

const PageLoads::Window* PageLoads::own_document(const std::string& label) const {
    const auto it = windows_.find(label);
    if (it == windows_.end() || it->second.load == 0) return nullptr;
    return &it->second;
}

bool PageLoads::may_answer(const std::string& label, std::uint64_t load) const {
    const Window* window = own_document(label);
    return window != nullptr && load == window->load;
}

bool PageLoads::may_send_channel(const std::string& label, const std::string& page) const {
    const Window* window = own_document(label);
    return window != nullptr && window->pages.contains(page);
}

bool PageLoads::may_emit(const std::string& label) const {
    return own_document(label) != nullptr;
}

std::string PageLoads::origin(const std::string& label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? std::string() : it->second.origin;
}

}  // namespace webview
