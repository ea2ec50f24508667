/*
 * Trades an ID token for the service's login reply. It posts the token as a form to the API's
 * client callback with libcurl, then decodes the JSON answer. form_urlencode builds the request
 * body, and collect_body gathers the response into a BodySink capped at cli::kBodyLimit.
 * exchange_id_token reads the sink's flag before curl's own result, so an oversized answer is
 * reported as such. The handle and the header list are owned by unique_ptrs with libcurl deleters
 * and are freed in reverse order of declaration.
 */
#include <curl/curl.h>
#include <fmt/format.h>

#include <cstdio>
#include <memory>

#include "commands/login_commands.hpp"
#include "json_api_client.hpp"

namespace vaskor::commands {

namespace {

// Caps how many Location redirects libcurl follows before it fails the transfer with an error.
constexpr long kMaxRedirects = 5;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct BodySink {
    std::string body;
    bool too_long = false;
};

// Returning fewer bytes than libcurl offered makes it abort with a write error, so the too_long
// flag is what tells an oversized answer apart from other failures. Example: with 990 bytes held,
// a limit of 1000 and a 20-byte chunk, nothing is appended and the transfer stops.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    if (sink->body.size() + bytes > cli::kBodyLimit) {
        sink->too_long = true;
        return 0;  // ends the transfer
    }
    sink->body.append(data, bytes);
    return bytes;
}

}  // namespace

// Letters, digits and * - . _ pass unchanged, a space becomes +, and every other byte becomes %
// followed by two upper-case hex digits for its high and low nibble; for example "a b/c" becomes
// "a+b%2Fc", since '/' is 0x2F.
std::string form_urlencode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' ||
            byte == '_') {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 0x0F]);
        }
    }
    return out;
}

Result<LoginCallbackResult, std::string> exchange_id_token(const std::string& id_token,
                                                           const std::string& api_base) {
    fmt::print(stderr, "\napi_base: {}\n", api_base);
    const std::string url = api_base + "/auth/client/callback";
    // The state field carries the encoded text "{}", which is "%7B%7D".
    const std::string body =
        "id_token=" + form_urlencode(id_token) + "&state=" + form_urlencode("{}");

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return unexpected(fmt::format("{}: could not create an HTTP handle", url));
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(
        curl_slist_append(nullptr, "content-type: application/x-www-form-urlencoded"));
    char error_text[CURL_ERROR_SIZE] = {};
    BodySink sink;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // libcurl does not copy POSTFIELDS, so body must stay alive until curl_easy_perform returns,
    // as it does here; giving the size explicitly saves a strlen on it.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Only http and https are allowed, both for the first request and for every redirect target.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // NOSIGNAL keeps libcurl from installing signal handlers or raising signals, such as for
    // name-resolution timeouts.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(h);
    // This is checked before code, because an aborted oversized transfer also yields a non-OK
    // code, and this check gives the clearer message.
    if (sink.too_long) {
        return unexpected(
            fmt::format("{}: the answer is larger than {} bytes", url, cli::kBodyLimit));
    }
    if (code != CURLE_OK) {
        // The error buffer holds libcurl's detailed text when libcurl wrote one; otherwise the
        // generic text for the code is used.
        const char* reason = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
        return unexpected(fmt::format("{}: {}", url, reason));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Only a status of 400 and above counts as failure; any other final status, after redirects,
    // has its body parsed.
    if (status >= 400) return unexpected(fmt::format("{}: status code {}", url, status));

    auto reply = cli::parse_json<LoginCallbackResult>(sink.body);
    if (!reply) return unexpected(reply.error().to_string());
    return std::move(*reply);
}

}  // namespace vaskor::commands
