/*
 * Performs HTTP GETs through libcurl, reusing connections across threads. HttpAgent::get first
 * checks the headers, then a CurlTransfer takes a multi handle from the shared pool and drives it
 * until the final response head has arrived. The transfer is then handed to HttpResponse as its
 * body reader. Each read drives the same multi handle until body bytes land in the caller's
 * buffer, and the transfer pauses when libcurl has more than fits. When the transfer is destroyed
 * after a clean finish, its multi handle returns to the pool under its origin; otherwise it is
 * closed.
 */
#include "http_agent.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaskor::cli {

// Idle connections live in the connection caches of multi handles that are
// kept here between transfers, one connection each. A multi handle, and with
// it its connection, is used by one transfer (one thread) at a time: libcurl
// does not support one connection cache used from several threads at once.
// Only name lookups and TLS sessions go through the shared cache.
struct HttpAgent::Shared {
    using Clock = std::chrono::steady_clock;

    // One pooled multi handle. The origin finds it for reuse, the host counts it against the
    // per-host limit, and since records when it was returned, for the idle limit.
    struct Idle {
        CURLM* multi;
        std::string origin;  // "scheme://host:port" of the cached connection
        std::string host;
        Clock::time_point since;
    };

    Limits limits;
    CURLSH* share = nullptr;
    // One mutex per libcurl lock kind, indexed by curl_lock_data, so name lookups and TLS sessions
    // are locked independently.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::mutex pool_mutex;
    // give_back only appends, so the front is always the oldest entry; eviction in both take and
    // give_back relies on this.
    std::vector<Idle> idle;  // oldest first

    explicit Shared(Limits given) : limits(given) {
        static std::once_flag global_init;
        // curl_global_init must not run in several threads at once. call_once runs it once per
        // process, whichever agent is created first.
        std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        // Only these two kinds of data are shared; connections stay in each multi handle's own
        // cache.
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Shared() {
        for (const Idle& entry : idle) curl_multi_cleanup(entry.multi);
        curl_share_cleanup(share);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        // Called by libcurl around each use of shared data. The access kind is ignored, so readers
        // also take the mutex exclusively.
        static_cast<Shared*>(self)->locks.at(static_cast<std::size_t>(data)).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<Shared*>(self)->locks.at(static_cast<std::size_t>(data)).unlock();
    }

    // The most recently kept multi handle with a connection to `origin`, or
    // a new one. Connections idle for too long are closed on the way.
    CURLM* take(const std::string& origin) {
        std::vector<CURLM*> closing;
        CURLM* found = nullptr;
        {
            std::lock_guard guard(pool_mutex);
            // Entries returned before now minus kIdleSeconds are removed from the pool here and
            // closed after the lock is released.
            const auto oldest = Clock::now() - std::chrono::seconds(kIdleSeconds);
            std::erase_if(idle, [&](const Idle& entry) {
                if (entry.since >= oldest) return false;
                closing.push_back(entry.multi);
                return true;
            });
            auto match = std::find_if(idle.rbegin(), idle.rend(),
                                      [&](const Idle& entry) { return entry.origin == origin; });
            // An empty origin (a URL libcurl could not read) is never matched, so such a transfer
            // always gets a fresh handle.
            if (!origin.empty() && match != idle.rend()) {
                found = match->multi;
                // std::next(match).base() turns the reverse iterator into the forward iterator of
                // the same element.
                idle.erase(std::next(match).base());
            }
        }
        // Closing a connection may talk to its server: never under the lock.
        for (CURLM* multi : closing) curl_multi_cleanup(multi);
        if (found) return found;
        CURLM* multi = curl_multi_init();
        // Capping the cache at one keeps each multi handle to the single connection that the pool
        // accounts for.
        if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 1L);
        return multi;
    }

    // Keeps `multi` with its connection to `origin`; the oldest connections
    // beyond the limits (per host, in all) are closed.
    void give_back(CURLM* multi, std::string origin, std::string host) {
        std::vector<CURLM*> closing;
        {
            std::lock_guard guard(pool_mutex);
            // host is copied and not moved because the per-host check below compares against it.
            idle.push_back(Idle{multi, std::move(origin), host, Clock::now()});
            auto same_host = [&](const Idle& entry) { return entry.host == host; };
            // Removes the oldest entries of this host first. If kMaxIdlePerHost were 2 and a third
            // entry arrived, the earliest of the three would be closed.
            while (std::count_if(idle.begin(), idle.end(), same_host) > kMaxIdlePerHost) {
                auto oldest = std::find_if(idle.begin(), idle.end(), same_host);
                closing.push_back(oldest->multi);
                idle.erase(oldest);
            }
            // The overall cap then trims from the front, taking the oldest entries of any host.
            while (idle.size() > static_cast<std::size_t>(kMaxIdleConnections)) {
                closing.push_back(idle.front().multi);
                idle.erase(idle.begin());
            }
        }
        for (CURLM* closed : closing) curl_multi_cleanup(closed);
    }
};

namespace {

// The most bytes one read call hands out, whatever the size of the caller's buffer.
constexpr std::size_t kMaxReadPiece = 262144;

// What happened when the connection ended early, as the user is told it.
constexpr std::string_view kClosedUnanswered = "Vaskor closed the connection without answering";
constexpr std::string_view kCutUnanswered = "the connection to Vaskor was cut before it answered";
constexpr std::string_view kCutInRequest =
    "the connection to Vaskor was cut while the request was being sent";
constexpr std::string_view kCutInTransfer =
    "the connection to Vaskor was cut before the transfer was complete";

// Header lines arrive from libcurl with their line ending. This strips leading spaces and tabs,
// and trailing spaces, tabs, CR and LF.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// An ASCII case-insensitive prefix test, used to recognise a Location header in any letter case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// A header name must be an HTTP token.
bool valid_header_name(std::string_view name) {
    constexpr std::string_view kTokenMarks = "!#$%&'*+-.^_`|~";
    // Only letters, digits and the listed marks are allowed, and an empty name is rejected.
    return !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               kTokenMarks.find(c) != std::string_view::npos;
    });
}

// A header value may hold any byte but the control characters other than tab
// (a line break would end the header and start another).
bool valid_header_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // For example, "a\r\nX: y" is rejected, "a\tb" passes, and bytes from 0x80 up pass as they
        // are.
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

// The first offending header decides the error; for each header the name is checked before the
// value.
std::optional<HttpError> invalid_header(const HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        if (!valid_header_name(name)) {
            return HttpError(HttpError::Kind::Http, "invalid HTTP header name");
        }
        if (!valid_header_value(value)) {
            return HttpError(HttpError::Kind::Http, "failed to parse header value");
        }
    }
    return std::nullopt;
}

// Where a connection for `url` goes: "scheme://host:port" and the host, or
// nothing for a URL that cannot be read.
struct Origin {
    std::string origin;
    std::string host;
};

std::optional<Origin> origin_of(const std::string& url) {
    // The unique_ptr frees the URL handle on every return path, including the early ones.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK) return std::nullopt;
        std::string copy(text);
        curl_free(text);
        return copy;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    return Origin{*scheme + "://" + *host + ":" + *port, *host};
}

// One GET on its own easy handle, driven by a multi handle taken from the
// agent's pool so that the body can be pulled piece by piece.
class CurlTransfer final : public BodyReader {
  public:
    explicit CurlTransfer(std::shared_ptr<HttpAgent::Shared> shared) : shared_(std::move(shared)) {
        // errbuf_ starts empty, so finish and curl_message can tell whether libcurl wrote its own
        // message.
        errbuf_[0] = '\0';
    }
    ~CurlTransfer() override {
        // Only a transfer that ended well leaves a connection worth keeping.
        std::optional<Origin> keep;
        // The origin comes from the effective URL, so after a redirect the handle is pooled under
        // the server the last request went to.
        if (multi_ && easy_ && done_ && result_ == CURLE_OK) keep = origin_of(effective_url());
        // The easy handle is detached from the multi handle before either is cleaned up or pooled.
        if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_ && keep) {
            shared_->give_back(multi_, std::move(keep->origin), std::move(keep->host));
        } else if (multi_) {
            curl_multi_cleanup(multi_);
        }
        // The header list is freed only after the easy handle that referred to it is gone.
        curl_slist_free_all(header_list_);
    }
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    Result<void, HttpError> start(const std::string& url, const HeaderList& headers,
                                  HttpAgent::Redirects redirects) {
        // on_header also reads follow_ to decide whether a 3xx head with a Location is only a step
        // on the way.
        follow_ = redirects == HttpAgent::Redirects::Follow;
        auto origin = origin_of(url);
        // An unreadable URL passes an empty origin, which take never matches, so it gets a fresh
        // handle and libcurl reports the URL error when it runs.
        multi_ = shared_->take(origin ? origin->origin : std::string());
        easy_ = curl_easy_init();
        // Whatever was already obtained is released by the destructor.
        if (!multi_ || !easy_)
            return unexpected(HttpError(HttpError::Kind::Other, "out of memory"));
        for (const auto& [name, value] : headers) {
            // Each header becomes one "Name: value" line, as CURLOPT_HTTPHEADER takes them.
            std::string line = name + ": " + value;
            header_list_ = curl_slist_append(header_list_, line.c_str());
        }
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Both the first request and any redirect target are limited to http and https.
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, follow_ ? 1L : 0L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(HttpAgent::kMaxRedirects));
        // Credentials given in the request are not passed on to a different host after a redirect.
        curl_easy_setopt(easy_, CURLOPT_UNRESTRICTED_AUTH, 0L);
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, HttpAgent::kBufferSize);
        curl_easy_setopt(easy_, CURLOPT_UPLOAD_BUFFERSIZE, HttpAgent::kBufferSize);
        // Uses the same age limit as the pool, so libcurl never reuses a connection older than the
        // pool would keep.
        curl_easy_setopt(easy_, CURLOPT_MAXAGE_CONN, HttpAgent::kIdleSeconds);
        const HttpAgent::Limits& limits = shared_->limits;
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(limits.connect.count()));
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, limits.low_speed_seconds);
        // No bound on the whole transfer: a large archive on a slow line
        // takes as long as it takes while it keeps moving.
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT, 0L);
        // libcurl is not allowed to use signals, which it may otherwise use for lookup timeouts;
        // the agent is used from several threads.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_SHARE, shared_->share);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_.data());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
        // The callbacks receive this pointer, which is why the transfer cannot be copied and lives
        // behind a unique_ptr.
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            return unexpected(HttpError(HttpError::Kind::Other, "cannot start the request"));
        }
        while (!head_final_ && !done_) drive();
        // A failure after the final head belongs to the body and shows when
        // the body is read.
        if (!head_final_ && result_ != CURLE_OK) return unexpected(transfer_error());
        // At this point either the final head has arrived or the transfer ended without a failure.
        return {};
    }

    int status() const {
        long code = 0;
        // Gives 0 when no response has arrived.
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        return static_cast<int>(code);
    }

    std::string effective_url() const {
        char* url = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
        return url ? std::string(url) : std::string();
    }

    // Moves the headers out, so a second call returns an empty list.
    HeaderList take_headers() { return std::move(block_headers_); }

    Result<std::size_t, HttpError> read(std::span<char> buffer) override {
        // An empty buffer returns 0 at once; driving libcurl with no room would only pause it.
        if (buffer.empty()) return std::size_t{0};
        // Bytes left over from an earlier callback are served first, without calling libcurl.
        if (overflow_pos_ < overflow_.size()) return from_overflow(buffer);
        // Hand over at most kMaxReadPiece per read however large the
        // caller's buffer: the bytes are then written on while still in cache.
        target_ = buffer.first(std::min(buffer.size(), kMaxReadPiece));
        got_ = 0;
        // A paused transfer resumes only now that there is a buffer to fill. Resuming can call
        // on_body at once with the held data, which is why target_ is set first. A failed resume
        // is ignored when the transfer has already ended.
        if (paused_) {
            paused_ = false;
            if (curl_easy_pause(easy_, CURLPAUSE_CONT) != CURLE_OK && !done_) {
                target_ = {};
                return unexpected(HttpError(HttpError::Kind::Other, "cannot resume the transfer"));
            }
        }
        while (got_ == 0 && !done_) drive();
        // With target_ empty, a callback outside read finds no room: its first chunk goes whole to
        // overflow_ and later ones pause.
        target_ = {};
        // Bytes take precedence over a failure; the failure is reported by the next read that
        // finds nothing.
        if (got_ > 0) return got_;
        if (result_ != CURLE_OK) return unexpected(transfer_error());
        // 0 is returned only at a clean end of the body.
        return std::size_t{0};
    }

  private:
    Result<std::size_t, HttpError> from_overflow(std::span<char> buffer) {
        // For example, with 10 leftover bytes and a 4-byte buffer, 4 are copied now and the rest
        // later. Once drained, the storage is reset so on_body sees an empty overflow_.
        std::size_t n = std::min(buffer.size(), overflow_.size() - overflow_pos_);
        std::memcpy(buffer.data(), overflow_.data() + overflow_pos_, n);
        overflow_pos_ += n;
        if (overflow_pos_ == overflow_.size()) {
            overflow_.clear();
            overflow_pos_ = 0;
        }
        return n;
    }

    // One round of work: let libcurl move data, then wait for the socket
    // unless the round produced what the caller waits for.
    void drive() {
        int running = 0;
        // A failure of the multi handle itself ends the transfer as a receive error with libcurl's
        // text for it.
        CURLMcode code = curl_multi_perform(multi_, &running);
        if (code != CURLM_OK) {
            finish(CURLE_RECV_ERROR, curl_multi_strerror(code));
            return;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
            // Only the completion message for this transfer's easy handle is taken; finish records
            // its result once.
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) finish(msg->data.result, "");
        }
        bool waiting_for_head = !head_final_;
        // The loop waits only while a caller needs something: the head, or a read whose buffer is
        // still empty with nothing in overflow_.
        bool waiting_for_body = target_.size() > 0 && got_ == 0 && overflow_.empty();
        if (!done_ && !paused_ && (waiting_for_head || waiting_for_body)) {
            // Skipped while paused, because a paused transfer produces nothing until read resumes
            // it. The 1000 ms bound makes the caller's loop check again.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    void finish(CURLcode result, const char* message) {
        done_ = true;
        result_ = result;
        // A message libcurl wrote is kept over this one. Copying at most size-1 bytes leaves the
        // zeroed last byte as the terminator.
        if (message[0] != '\0' && errbuf_[0] == '\0') {
            std::strncpy(errbuf_.data(), message, errbuf_.size() - 1);
        }
    }

    std::string curl_message() const {
        // Falls back to libcurl's generic text for result_.
        return errbuf_[0] != '\0' ? std::string(errbuf_.data()) : curl_easy_strerror(result_);
    }

    std::string system_message() const {
        long os_errno = 0;
        // Prefers the system's text for the recorded OS error, for example "Connection reset by
        // peer".
        curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &os_errno);
        return os_errno != 0 ? std::string(std::strerror(static_cast<int>(os_errno)))
                             : curl_message();
    }

    // Whether a connection to the server was made.
    bool connected() const {
        char* ip = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_PRIMARY_IP, &ip);
        // A non-empty primary IP means libcurl reached an address for the server.
        return ip != nullptr && ip[0] != '\0';
    }

    HttpError transfer_error() const {
        using K = HttpError::Kind;
        // Checked first: returning 0 from on_header makes libcurl fail the transfer with a write
        // error, which would otherwise be reported as I/O.
        if (header_too_big_) {
            return HttpError::header_too_big(static_cast<std::uint64_t>(block_bytes_),
                                             HttpAgent::kMaxHeaderBlock);
        }
        switch (result_) {
            case CURLE_COULDNT_RESOLVE_HOST:
                return HttpError(K::HostNotFound);
            case CURLE_COULDNT_CONNECT:
                return HttpError(K::ConnectionFailed);
            case CURLE_TOO_MANY_REDIRECTS:
                return HttpError(K::TooManyRedirects);
            case CURLE_URL_MALFORMAT:
            case CURLE_UNSUPPORTED_PROTOCOL:
                // Once a Location was followed, a bad URL or scheme came from the redirect target,
                // not from the caller.
                if (saw_location_) return HttpError(K::RedirectFailed);
                // A peer that answered with something other than HTTP.
                if (connected()) return HttpError(K::Protocol, curl_message());
                return HttpError(K::BadUri, curl_message());
            case CURLE_OPERATION_TIMEDOUT:
                // Once the head is in, only the body can have stopped coming.
                if (head_final_) return HttpError(K::BodyStalled);
                return HttpError(K::Timeout, curl_message());
            case CURLE_COULDNT_RESOLVE_PROXY:
                return HttpError(K::InvalidProxyUrl);
            case CURLE_PROXY:
                return HttpError(K::ConnectProxyFailed, curl_message());
            case CURLE_USE_SSL_FAILED:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CIPHER:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_SHUTDOWN_FAILED:
            case CURLE_SSL_CRL_BADFILE:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            case CURLE_SSL_INVALIDCERTSTATUS:
            case CURLE_SSL_ENGINE_NOTFOUND:
            case CURLE_SSL_ENGINE_SETFAILED:
            case CURLE_SSL_ENGINE_INITFAILED:
                return HttpError(K::Tls, curl_message());
            case CURLE_BAD_CONTENT_ENCODING:
                return HttpError(K::Decompression, curl_message());
            case CURLE_WEIRD_SERVER_REPLY:
            case CURLE_HTTP2:
            case CURLE_HTTP2_STREAM:
            case CURLE_HTTP3:
            case CURLE_RANGE_ERROR:
                return HttpError(K::Protocol, curl_message());
            // The connection ending early is told as what happened; libcurl's
            // own text follows as the detail.
            case CURLE_GOT_NOTHING:
                return HttpError::told(K::Io, kClosedUnanswered, curl_message());
            case CURLE_PARTIAL_FILE:
                return HttpError::told(K::Io, kCutInTransfer, curl_message());
            case CURLE_RECV_ERROR:
                // A receive failure reads as cut mid-transfer once the head is in, and as
                // unanswered before that.
                return HttpError::told(K::Io, head_final_ ? kCutInTransfer : kCutUnanswered,
                                       system_message());
            case CURLE_SEND_ERROR:
                return HttpError::told(K::Io, kCutInRequest, system_message());
            case CURLE_READ_ERROR:
            case CURLE_WRITE_ERROR:
                return HttpError(K::Io, system_message());
            default:
                return HttpError(K::Other, curl_message());
        }
    }

    // Called once per header line. Each status line starts a new block, so with redirects and 1xx
    // responses only the last head's headers are kept.
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<CurlTransfer*>(self);
        std::size_t length = size * count;
        std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            t->block_headers_.clear();
            t->block_bytes_ = 0;
            t->block_has_location_ = false;
        }
        t->block_bytes_ += static_cast<long>(length);
        // The limit counts the whole current block, including its status line; returning 0 makes
        // libcurl abort.
        if (t->block_bytes_ > HttpAgent::kMaxHeaderBlock) {
            t->header_too_big_ = true;
            return 0;
        }
        std::string_view content = trim_blanks(line);
        if (content.empty()) {
            // A blank line ends a head, and status() then gives that head's code.
            int code = t->status();
            bool informational = code >= 100 && code < 200;
            // For example, a 302 with Location while following is only a step; a 302 without
            // Location, or with following off, is the final head.
            bool redirect = t->follow_ && code >= 300 && code < 400 && t->block_has_location_;
            if (redirect) t->saw_location_ = true;
            if (!informational && !redirect) t->head_final_ = true;
        } else if (auto colon = content.find(':');
                   colon != std::string_view::npos && !line.starts_with("HTTP/")) {
            std::string_view name = content.substr(0, colon);
            std::string_view value = trim_blanks(content.substr(colon + 1));
            // Matches the name Location exactly in any case; the length check rejects names such
            // as "Location-X".
            if (starts_with_nocase(name, "location") && name.size() == 8) {
                t->block_has_location_ = true;
            }
            t->block_headers_.emplace_back(std::string(name), std::string(value));
        }
        return length;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<CurlTransfer*>(self);
        std::size_t length = size * count;
        // Body bytes only come after the final head, so their arrival also marks the head as
        // final.
        t->head_final_ = true;
        if (!t->overflow_.empty()) {
            t->paused_ = true;
            // While overflow_ still holds bytes, nothing new is taken; libcurl delivers this chunk
            // again when read resumes the transfer.
            return CURL_WRITEFUNC_PAUSE;
        }
        std::size_t space = t->target_.size() - t->got_;
        if (length <= space) {
            std::memcpy(t->target_.data() + t->got_, data, length);
            t->got_ += length;
            return length;
        }
        // The buffer already holds some bytes, so the chunk is not split; it comes whole to the
        // next read.
        if (t->got_ > 0) {
            t->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // The first chunk for an empty buffer fills what fits and keeps the rest. For example,
        // 16000 bytes into 4096 bytes of space leaves 11904 in overflow_.
        if (space > 0) std::memcpy(t->target_.data(), data, space);
        t->got_ += space;
        t->overflow_.assign(data + space, length - space);
        t->overflow_pos_ = 0;
        return length;
    }

    // Keeps the pool and share handle alive for as long as the transfer, and so the response body,
    // lives, even if the agent is gone.
    std::shared_ptr<HttpAgent::Shared> shared_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    curl_slist* header_list_ = nullptr;
    std::array<char, CURL_ERROR_SIZE> errbuf_{};

    HeaderList block_headers_;
    // Bytes of the current head block only; reset at each status line.
    long block_bytes_ = 0;
    bool block_has_location_ = false;
    // Unlike block_has_location_, this stays set for the whole transfer once any followed redirect
    // was seen.
    bool saw_location_ = false;
    bool header_too_big_ = false;
    bool head_final_ = false;
    bool follow_ = true;

    // The caller's buffer during a read, and empty at all other times.
    std::span<char> target_;
    std::size_t got_ = 0;
    std::string overflow_;
    std::size_t overflow_pos_ = 0;
    bool paused_ = false;

    // Set only by finish; once done_ is true, drive stops waiting and the loops end.
    bool done_ = false;
    CURLcode result_ = CURLE_OK;
};

}  // namespace

HttpAgent::HttpAgent(Limits limits) : shared_(std::make_shared<Shared>(limits)) {}

Result<HttpResponse, HttpError> HttpAgent::get(const std::string& url, const HeaderList& headers,
                                               Redirects redirects) const {
    // Bad headers are rejected before any handle is taken or any connection is made.
    if (auto invalid = invalid_header(headers)) return unexpected(std::move(*invalid));
    auto transfer = std::make_unique<CurlTransfer>(shared_);
    if (auto started = transfer->start(url, headers, redirects); !started) {
        return unexpected(std::move(started).error());
    }
    int status = transfer->status();
    std::string final_url = transfer->effective_url();
    HeaderList head = transfer->take_headers();
    // The transfer becomes the response's body reader, so its handles and connection stay with the
    // response until it is dropped.
    return HttpResponse(status, std::move(final_url), std::move(head), std::move(transfer));
}

}  // namespace vaskor::cli
