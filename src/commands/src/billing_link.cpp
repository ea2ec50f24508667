/*
 * Opens a billing link of the signed-in service. The link must lie under the client's base URL,
 * and it is fetched without following redirects. A redirect is opened at its target when
 * redirect_target allows it. A PDF answer is written to a new temporary folder and that file is
 * opened. origin_of, redirect_target and pdf_name work on URL text only, and write_temporary is
 * the one helper that touches the disk. All opening goes through the DesktopOpener passed in;
 * system_opener builds one on auth::open_browser.
 */
#include "commands/billing_link.hpp"

#include <fmt/format.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "auth/open_browser.hpp"
#include "json_api_client.hpp"

namespace vaskor::commands {

namespace fs = std::filesystem;

namespace {

// "scheme://host[:port]" of an absolute URL, or none.
std::optional<std::string> origin_of(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    const auto path = url.find_first_of("/?#", scheme_end + 3);
    return std::string(url.substr(0, path));
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Where a redirect of a link under `base` may lead: any https page, or a page
// of the service's own origin (also named by an absolute path).
std::optional<std::string> redirect_target(const std::string& base, std::string_view location) {
    const auto own = origin_of(base);
    if (!own) return std::nullopt;
    // An absolute path such as "/inv/1" is joined to the service's origin. A scheme-relative
    // "//host/x" is kept out of this branch, and since it contains no "://" the later checks
    // refuse it too.
    if (location.starts_with("/") && !location.starts_with("//"))
        return *own + std::string(location);
    if (starts_with_nocase(location, "https://")) return std::string(location);
    // A non-https location, such as an http one, passes only when its origin equals the service's
    // character for character.
    if (origin_of(location) == own) return std::string(location);
    return std::nullopt;
}

// A file name for the invoice of `url` (…/invoices/<number>/pdf).
std::string pdf_name(std::string_view url) {
    // Query and fragment are dropped, then a trailing "/pdf". The last path segment becomes the
    // name, with anything other than letters, digits, '-' and '_' turned into '_'. For example
    // "…/invoices/12 34/pdf?x=1" gives "invoice-12_34.pdf".
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    if (rest.ends_with("/pdf")) rest.remove_suffix(4);
    std::string name = "invoice-";
    for (char c : rest.substr(rest.rfind('/') + 1)) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name + ".pdf";
}

Result<fs::path, std::string> write_temporary(const std::string& name, const std::string& bytes) {
    // mkdtemp replaces the trailing XXXXXX in place through the string's writable buffer and
    // creates a folder that only the user can use.
    std::string folder = (fs::temp_directory_path() / "vaskor-invoice-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return unexpected(fmt::format("Cannot make a folder for the invoice in {}",
                                      fs::temp_directory_path().string()));
    const fs::path file = fs::path(folder) / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so the check after it also catches a failed open, write or
    // flush.
    out.close();
    if (!out) return unexpected(fmt::format("Cannot write the invoice to {}", file.string()));
    return file;
}

}  // namespace

DesktopOpener system_opener() {
    return [](const std::string& target) -> Result<void, std::string> {
        auto opened = auth::open_browser(target);
        if (!opened)
            return unexpected(fmt::format("Cannot open {}: {}", target, opened.error().message));
        return {};
    };
}

Result<void, std::string> open_billing_link(const CommandHost& host, const std::string& url,
                                            const DesktopOpener& open) {
    auto client = host.current_client();
    if (!client) return unexpected(std::string("Not signed in"));
    // The client's own base URL is used when it has one, otherwise the one taken from the
    // environment.
    const std::string base = client->base_url().value_or(cli::base_url_from_env());
    // The link must continue with '/' right after the base, so a host whose name merely begins
    // with the base's text does not pass. A link holding a NUL byte is refused as well.
    if (!url.starts_with(base + "/") || url.find('\0') != std::string::npos)
        return unexpected(std::string("Not a link of the service"));
    // The part after "base/" is requested through the client. keep_redirects makes a 3xx reply
    // arrive as the answer instead of being followed.
    auto sent = client->get(std::string_view(url).substr(base.size() + 1)).keep_redirects().send();
    // Only a request that was sent and answered 300 to 399 takes the redirect branch. A failed
    // send falls through to map_response, which turns it into the error.
    if (sent && sent->status() >= 300 && sent->status() <= 399) {
        // A missing Location header becomes empty text, which redirect_target refuses, so the
        // error shows an empty location.
        const std::string location = sent->header("Location").value_or("");
        const auto target = redirect_target(base, location);
        if (!target)
            return unexpected(
                fmt::format("The billing link led nowhere that can be opened: {}", location));
        return open(*target);
    }
    auto answer = cli::map_response(std::move(sent));
    if (!answer) return unexpected(cli::format_client_error(answer.error()));
    const std::string type = answer->header("Content-Type").value_or("");
    // The body is read (up to cli::kBodyLimit) only for an application/pdf content type. Any other
    // type yields an empty body that fails the "%PDF-" check, so that error names the type.
    auto body = starts_with_nocase(type, "application/pdf")
                    ? answer->read_to_string(cli::kBodyLimit)
                    : Result<std::string, cli::HttpError>(std::string());
    if (!body) return unexpected(body.error().text());
    if (!body->starts_with("%PDF-"))
        return unexpected(fmt::format(
            "The billing link answered neither a redirect to a page nor a PDF ({})", type));
    // The file is named from the requested link, not from any later URL.
    auto file = write_temporary(pdf_name(url), *body);
    if (!file) return unexpected(std::move(file).error());
    return open(file->string());
}

}  // namespace vaskor::commands
