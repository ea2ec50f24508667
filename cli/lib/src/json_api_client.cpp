/*
 * Builds authenticated GETs against the service's API and sorts their outcomes. UserClient::get
 * joins the base URL and a path into an ApiRequest, which adds the bearer header and sends through
 * the HttpAgent. map_response passes 2xx answers on with the body unread and wraps transport
 * errors. It turns 401 and other statuses into ClientErrors by reading and parsing the error body.
 * decode_data then reads a successful body and unwraps its JSON:API data member.
 */
#include "json_api_client.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <utility>

#include "identifier_json.hpp"
#include "json_api_wrapper.hpp"
#include "log_target.hpp"
#include "utf8.hpp"

#ifndef VASKOR_API_BASE
// Used only when the build defines no other base.
#define VASKOR_API_BASE "https://api.vaskor.online/v5"
#endif

namespace vaskor::cli {
namespace {

constexpr char kLogTarget[] = "vaskor_cli::json_api_client";

ClientError deserialization(const HttpResponse& response, std::optional<std::string> body,
                            std::string error) {
    return ClientError(ClientError::Deserialization{response.url(), response.status(),
                                                    std::move(body), std::move(error)});
}

std::string json_text(const JsonError& error) {
    // Gives a JSON parse failure the same "json: " prefix as the HTTP client's errors.
    return HttpError(HttpError::Kind::Json, error.to_string()).text();
}

// The whole body as UTF-8 text, or the text of the read failure.
Result<std::string, std::string> read_body_text(HttpResponse& response) {
    auto body = response.read_to_string(kBodyLimit);
    if (!body) return unexpected(body.error().text());
    // A body over kBodyLimit or one that is not valid UTF-8 becomes an error text, reported by
    // callers as a Deserialization failure with no body.
    if (!utf8::is_valid(*body)) {
        return unexpected(
            HttpError(HttpError::Kind::Io, "stream did not contain valid UTF-8").text());
    }
    return std::move(body).value();
}

ClientError unauthorized(HttpResponse& response) {
    auto body = read_body_text(response);
    if (!body) return deserialization(response, std::nullopt, std::move(body).error());
    auto parsed = parse_error_body(*body);
    if (!parsed)
        return deserialization(response, std::move(body).value(), json_text(parsed.error()));
    // An expired token reads as a plain "not logged in"; any other service code is named after it.
    if (parsed->code == ServiceErrorCode::TokenExpired ||
        parsed->code == ServiceErrorCode::Expired) {
        return ClientError(ClientError::Other{"not logged in"});
    }
    return ClientError(
        ClientError::Other{"not logged in code " + std::string(to_string(parsed->code))});
}

ClientError failed(HttpResponse& response) {
    auto body = read_body_text(response);
    if (!body) return deserialization(response, std::nullopt, std::move(body).error());
    // Any other failing status is read as the service's error document and returned as a Service
    // error; a body that fails to parse is kept in the Deserialization error.
    auto parsed = parse_error_document(*body);
    if (!parsed)
        return deserialization(response, std::move(body).value(), json_text(parsed.error()));
    return ClientError(ClientError::Service{std::move(parsed).value()});
}

}  // namespace

ApiRequest::ApiRequest(HttpAgent agent, std::string url, Credentials credentials, bool quiet)
    : agent_(std::move(agent)),
      url_(std::move(url)),
      credentials_(std::move(credentials)),
      quiet_(quiet) {}

ApiRequest& ApiRequest::header(std::string name, std::string value) {
    // std::map keys compare with case, so "Accept" and "accept" are two entries, and headers go
    // out sorted by name.
    headers_[std::move(name)] = std::move(value);
    return *this;
}

ApiRequest& ApiRequest::keep_redirects() {
    redirects_ = HttpAgent::Redirects::Keep;
    return *this;
}

Result<HttpResponse, ClientError> ApiRequest::call() const {
    return map_response(send());
}

Result<HttpResponse, HttpError> ApiRequest::send() const {
    HeaderList headers(headers_.begin(), headers_.end());
    // The bearer header is appended after the extra ones on every send.
    headers.emplace_back("Authorization", "Bearer " + credentials_.token);
    return agent_.get(url_, headers, redirects_);
}

UserClient::UserClient(Credentials credentials) : credentials_(std::move(credentials)) {}

UserClient::UserClient(Credentials credentials, HttpAgent agent)
    : credentials_(std::move(credentials)), agent_(std::move(agent)) {}

void UserClient::set_base_url(std::string base_url) {
    base_url_ = std::move(base_url);
}

ApiRequest UserClient::get(std::string_view path) const {
    // A set base URL wins; otherwise $VK_BASE_URL is read again on each call. A base ending "/v5"
    // with path "runs/7" gives "…/v5/runs/7".
    std::string url = base_url_ ? *base_url_ : base_url_from_env();
    url += '/';
    url += path;
    return ApiRequest(agent_, std::move(url), credentials_, quiet_);
}

Result<RunEntryPublic, ClientError> UserClient::get_run(RunId run_id) const {
    auto response = get("runs/" + format_run_id(run_id)).call();
    if (!response) return unexpected(std::move(response).error());
    return decode_data<RunEntryPublic>(*response);
}

std::string_view built_in_api_base() {
    return VASKOR_API_BASE;
}

std::string base_url_from_env() {
    const char* value = std::getenv("VK_BASE_URL");
    // Unset or invalid UTF-8 falls back to the built-in base.
    if (value != nullptr && utf8::is_valid(value)) return value;
    return std::string(built_in_api_base());
}

Result<HttpResponse, ClientError> map_response(Result<HttpResponse, HttpError> outcome) {
    if (!outcome) {
        // Logged under this file's target before wrapping, so each transport failure leaves a
        // warning whatever the caller does with it.
        log_target(kLogTarget)->warn("{}", outcome.error().text());
        return unexpected(ClientError(ClientError::Transport{std::move(outcome).error()}));
    }
    HttpResponse& response = *outcome;
    const int status = response.status();
    if (status >= 200 && status <= 299) return std::move(outcome).value();
    // 401 is read as a sign-in failure. Every other status outside 200-299 goes to failed,
    // including redirects kept with keep_redirects.
    if (status == 401) return unexpected(unauthorized(response));
    return unexpected(failed(response));
}

template <class T>
Result<T, ClientError> decode_data(HttpResponse& response) {
    auto body = response.read_to_string(kBodyLimit);
    // This read does no UTF-8 check, and read or parse failures carry no body text.
    if (!body) return unexpected(deserialization(response, std::nullopt, body.error().text()));
    auto parsed = parse_json<JsonApiWrapper<T>>(*body);
    if (!parsed)
        return unexpected(deserialization(response, std::nullopt, json_text(parsed.error())));
    return std::move(parsed->data);
}

// The template is defined only in this file, so these explicit instantiations are the types
// callers can link against.
template Result<RunEntryPublic, ClientError> decode_data<RunEntryPublic>(HttpResponse&);
template Result<std::optional<SnapshotId>, ClientError> decode_data<std::optional<SnapshotId>>(
    HttpResponse&);

}  // namespace vaskor::cli
