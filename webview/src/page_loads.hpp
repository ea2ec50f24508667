#pragma once
// Which document each window shows, as far as the bridge is concerned: a
// number for every page load and whether the document is of the window's
// own origin. Answers, events and channel messages are delivered only into
// the document they are meant for; a page that replaced the window's own
// page (another site, or a later load of our pages) gets nothing of an
// earlier load, and a document of another origin gets nothing at all.
//
// Plain bookkeeping, fed by the backend's "a new document was committed"
// notification; used on the main thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace webview {

// "scheme://host[:port]" of an absolute URL, in lower case; empty for a URL
// without "://" (about:blank, data:...), which is of no origin of ours.
std::string origin_of(std::string_view url);

class PageLoads {
  public:
    // A window whose own pages are of the origin of `url` (its page). It
    // shows nothing of ours until its first document is committed.
    void open(const std::string& label, std::string_view url);
    void close(const std::string& label);

    // The window committed a new document at `url`: a new page load.
    void committed(const std::string& label, std::string_view url);
    // The window's document is gone with its web process: the window shows
    // no page until the next one is committed.
    void ended(const std::string& label);

    // A call arrived from the window's page, carrying the page API's token
    // `page`. Answers the load the call belongs to, for may_answer(); 0 when
    // the window does not show a page of its own origin.
    std::uint64_t call_made(const std::string& label, const std::string& page);

    // Whether the answer to a call of `load` may go into the window: the
    // window still shows that load, and it is of the window's own origin.
    [[nodiscard]] bool may_answer(const std::string& label, std::uint64_t load) const;
    // Whether a channel message of the page whose token is `page` may go
    // into the window: that page made a call in the load the window shows.
    [[nodiscard]] bool may_send_channel(const std::string& label, const std::string& page) const;
    // Whether an event may go into the window: it shows a page of its own
    // origin (events go to every page of ours, whatever the load).
    [[nodiscard]] bool may_emit(const std::string& label) const;

    // The window's own origin ("vaskor://localhost"); empty for an unknown
    // window.
    [[nodiscard]] std::string origin(const std::string& label) const;

  private:
    struct Window {
        std::string origin;
        std::uint64_t load = 0;       // 0: no document of the own origin
        std::set<std::string> pages;  // tokens seen in calls of this load
    };
    const Window* own_document(const std::string& label) const;

    std::map<std::string, Window> windows_;
    std::uint64_t last_load_ = 0;  // load numbers are unique in the process
};

}  // namespace webview
