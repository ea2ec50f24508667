#pragma once
// The blocking client of the service's JSON:API over HTTP, authenticated
// with a bearer token.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "client_error.hpp"
#include "http_agent.hpp"
#include "http_response.hpp"
#include "result.hpp"
#include "run_entry_public.hpp"
#include "run_id.hpp"
#include "snapshot_id.hpp"

namespace vaskor::cli {

// Bodies read whole (error bodies and JSON:API documents) are capped here.
inline constexpr std::size_t kBodyLimit = 10485760;

// How requests are authenticated. The only kind: a bearer token, sent as
// "Authorization: Bearer <token>". Never log or print it.
struct Credentials {
    std::string token;
};

// One prepared GET. Made by UserClient::get.
class ApiRequest {
  public:
    ApiRequest(HttpAgent agent, std::string url, Credentials credentials, bool quiet);

    // Adds a header; a second value for the same name replaces the first.
    ApiRequest& header(std::string name, std::string value);
    // Answers a redirect itself instead of following it.
    ApiRequest& keep_redirects();

    // Sends the request with the extra headers and "Authorization"; returns
    // the answer (status 200-299, body unread) or the mapped error.
    Result<HttpResponse, ClientError> call() const;

    // Sends it like call() but returns the answer whatever its status, for
    // callers that read a status outside 200-299 themselves; map_response
    // turns the outcome into call()'s result.
    Result<HttpResponse, HttpError> send() const;

    const std::string& url() const { return url_; }
    bool quiet() const { return quiet_; }

  private:
    HttpAgent agent_;
    std::string url_;
    std::map<std::string, std::string> headers_;
    Credentials credentials_;
    bool quiet_;
    HttpAgent::Redirects redirects_ = HttpAgent::Redirects::Follow;
};

// The signed-in client. Copies share the HTTP agent and its pool of idle
// connections; each thread should work on its own copy.
class UserClient {
  public:
    // No base URL (the environment fallback applies), quiet off.
    explicit UserClient(Credentials credentials);
    // The same with an agent of its own, e.g. one with other time limits.
    UserClient(Credentials credentials, HttpAgent agent);

    void set_base_url(std::string base_url);
    const std::optional<std::string>& base_url() const { return base_url_; }
    const Credentials& credentials() const { return credentials_; }
    // When true the run download writes no console progress lines.
    bool quiet() const { return quiet_; }
    void set_quiet(bool quiet) { quiet_ = quiet; }

    // A GET of base + "/" + path (path without a leading slash).
    ApiRequest get(std::string_view path) const;

    // GET "runs/<run id>", decoded as the run's record.
    Result<RunEntryPublic, ClientError> get_run(RunId run_id) const;

  private:
    std::optional<std::string> base_url_;
    Credentials credentials_;
    HttpAgent agent_;
    bool quiet_ = false;
};

// The built-in API base: the service's API host over TLS with the path "/v5".
std::string_view built_in_api_base();

// $VK_BASE_URL when set and valid UTF-8 (even when empty), else the built-in base.
std::string base_url_from_env();

// Turns the agent's outcome into the answer (2xx) or a ClientError; a
// transport error is also logged at warn level.
Result<HttpResponse, ClientError> map_response(Result<HttpResponse, HttpError> outcome);

// Reads the body (at most kBodyLimit bytes) as a JSON:API document and
// returns its `data`. Instances: RunEntryPublic, std::optional<SnapshotId>.
template <class T>
Result<T, ClientError> decode_data(HttpResponse& response);

}  // namespace vaskor::cli
