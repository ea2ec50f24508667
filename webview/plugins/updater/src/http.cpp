/*
 * Runs HTTP(S) GET requests through libcurl for the updater, either collecting a size-capped text
 * body or streaming a size-capped download into an open file. Both paths build a handle with
 * shared limits in new_handle, attach a sink struct as the write callback's user data, and run the
 * transfer through perform. The write callbacks report failure by storing a message in their sink
 * and returning 0, which makes libcurl abort, so perform can raise that message instead of
 * libcurl's generic write error. A download checks the status and the announced length once, at
 * the first body bytes or, for an empty body, after the transfer.
 */
#include "updater/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

// A connection attempt gives up after 30 seconds, and a transfer is aborted if it stays below 1
// byte per second for 60 seconds, so a stalled server fails the request instead of leaving it
// waiting indefinitely.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// The characters HTTP allows in a header name (a token); anything else, such as ':', a space or a
// line break, could change what the header line means.
bool is_token_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A header that could end a line early would let a page add requests or
// headers of its own; refuse it.
void check_header(const std::string& name, const std::string& value) {
    // An empty name is refused as well.
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_token_char)) {
        throw UpdateError("invalid HTTP header name \"" + name + "\"");
    }
    // The explicit length 3 keeps the NUL in the set; a string_view built from the literal alone
    // would stop before it.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw UpdateError("invalid value for HTTP header " + name);
    }
}

Curl new_handle(const std::string& url, const std::string& user_agent) {
    static std::once_flag init;
    // call_once makes curl_global_init run once per process, on the first request, even when first
    // requests start on several threads at once.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Curl curl(curl_easy_init());
    if (!curl) throw UpdateError("could not start an HTTP request");
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, for the first URL and for every redirect, so a redirect
    // cannot switch the request to another scheme such as file.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // At most 10 redirects are followed; one more fails the transfer.
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Keeps libcurl from using signals for its timeouts, which matters when requests run off the
    // main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
    return curl;
}

// Turns a failed transfer into an UpdateError. A non-empty own_error, left by a write callback
// that aborted the transfer, wins; otherwise the text libcurl wrote to the error buffer is used,
// falling back to the generic text for the code. Success returns without looking at the HTTP
// status; callers do that.
void perform(CURL* c, const std::string& url, const char* error_buffer,
             const std::string& own_error) {
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return;
    if (!own_error.empty()) throw UpdateError(own_error);
    const std::string detail = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(rc);
    throw UpdateError("request to " + url + " failed: " + detail);
}

long status_of(CURL* c) {
    long status = 0;
    // status stays 0 when libcurl has no response code to report.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string status_error(long status, const std::string& url) {
    return "the update server answered " + std::to_string(status) + " for " + url;
}

// The write target for get: body is the response being filled, limit the most bytes accepted in
// total, error the message left when write_text aborts.
struct TextSink {
    std::string* body;
    std::size_t limit;
    std::string error;
};

std::size_t write_text(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<TextSink*>(user);
    const std::size_t n = size * count;
    // Example: with limit 1000 and 900 bytes held, a 200-byte chunk fails here even though every
    // earlier chunk fit; returning 0 instead of n makes libcurl abort the transfer.
    if (sink->body->size() + n > sink->limit) {
        sink->error =
            "the update server's answer is longer than " + std::to_string(sink->limit) + " bytes";
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

std::string too_large_error(std::uint64_t limit) {
    return "the update package is larger than the limit of " + std::to_string(limit) + " bytes";
}

// State for one download: the handle to query for status and length, the caller's file and
// callbacks, the byte cap, the bytes written so far, whether start has run, and the message for
// the first failure.
struct FileSink {
    CURL* curl;
    const std::string* url;
    std::FILE* out;
    const HttpClient::DownloadEvents* events;
    std::uint64_t limit;
    std::uint64_t written = 0;
    bool started = false;
    std::string error;

    // Checks the status once the answer's body begins and announces it.
    bool start() {
        // Only the first call checks anything; later chunks pass straight through.
        if (started) return true;
        started = true;
        // Reading the status at the first chunk means the body of an error answer is never written
        // to the file.
        const long status = status_of(curl);
        if (status < 200 || status >= 300) {
            error = status_error(status, *url);
            return false;
        }
        // -1 stays when the server announced no length; the cap is then enforced chunk by chunk in
        // write_file.
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0 && static_cast<std::uint64_t>(length) > limit) {
            error = too_large_error(limit);
            return false;
        }
        // started receives the announced length, or nullopt when unknown, before any byte is
        // written.
        if (events->started) {
            events->started(length >= 0
                                ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                : std::nullopt);
        }
        return true;
    }
};

std::size_t write_file(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const std::size_t n = size * count;
    // No exception may cross libcurl; keep it as the transfer's error.
    try {
        if (!sink->start()) return 0;
        // Compared as the room left rather than written + n, so the sum cannot overflow; written
        // never exceeds limit, so the subtraction cannot wrap. Example: limit 100, written 90, a
        // 20-byte chunk gives 20 > 10 and aborts.
        if (n > sink->limit - sink->written) {
            sink->error = too_large_error(sink->limit);
            return 0;
        }
        sink->written += n;
        // A short write, such as on a full disk, aborts the transfer.
        if (std::fwrite(data, 1, n, sink->out) != n) {
            sink->error = "could not write the downloaded update to disk";
            return 0;
        }
        // chunk is told each chunk's size once it is in the file, so it can sum progress.
        if (sink->events->chunk) sink->events->chunk(n);
    } catch (const std::exception& e) {
        sink->error = e.what();
        return 0;
    }
    return n;
}

}  // namespace

HttpClient::HttpClient(std::string user_agent) : user_agent_(std::move(user_agent)) {}

// Headers are checked and joined before any handle exists, so a bad header fails without a
// request. The body and status are returned whatever the status is; only transport errors, bad
// headers and the size cap throw.
HttpResponse HttpClient::get(const std::string& url, const HttpHeaders& headers,
                             std::size_t max_body) const {
    Slist list;
    for (const auto& [name, value] : headers) {
        check_header(name, value);
        const std::string line = name + ": " + value;
        // curl_slist_append returns the new head, or null while leaving the old list intact;
        // release then reset hands ownership to the new head without freeing the shared nodes
        // twice, and on failure list still frees the old nodes.
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) throw UpdateError("could not start an HTTP request");
        list.release();
        list.reset(grown);
    }
    // Declared after list, so the handle is cleaned up before the header list it points at is
    // freed.
    auto curl = new_handle(url, user_agent_);
    HttpResponse response;
    TextSink sink{&response.body, max_body, {}};
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_text);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error_buffer);
    perform(curl.get(), url, error_buffer, sink.error);
    response.status = status_of(curl.get());
    return response;
}

// Streams the body into out, which stays owned and open by the caller. Throws on transport errors,
// a status outside 200–299, a body over max_body, or a failed write or flush; after a failure out
// may hold part of the body.
void HttpClient::download(const std::string& url, std::FILE* out, const DownloadEvents& events,
                          std::uint64_t max_body) const {
    auto curl = new_handle(url, user_agent_);
    // Positional: nothing written yet, start not run, no error.
    FileSink sink{curl.get(), &url, out, &events, max_body, 0, false, {}};
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_file);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error_buffer);
    perform(curl.get(), url, error_buffer, sink.error);
    // An empty body never reaches the write callback.
    if (!sink.start()) throw UpdateError(sink.error);
    // Flushing makes every buffered byte reach the file before the caller goes on to read it.
    if (std::fflush(out) != 0) throw UpdateError("could not write the downloaded update to disk");
}

}  // namespace vaskor::updater
