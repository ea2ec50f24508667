#pragma once
// The `open_billing_link` command: a billing page of the service (the
// billing management site, an invoice's payment page or receipt, its PDF)
// opened for the signed-in user without the session's token leaving the
// program. The link is asked for with the session's bearer and its redirect
// is not followed: a redirect to a web page goes to the system browser, a PDF
// is written to a new temporary folder and goes to the system's viewer.

#include <functional>
#include <string>

#include "commands/command_host.hpp"
#include "result.hpp"

namespace vaskor::commands {

// Hands an address or a file to the desktop (the system browser or viewer).
using DesktopOpener = std::function<Result<void, std::string>(const std::string& target)>;

// The desktop's default handler (xdg-open, the shell's "open" verb).
DesktopOpener system_opener();

// Requests `url`, which must lie under the signed-in client's API base, and
// opens what it answers: the https page (or a page of the service's own
// origin) a redirect names, or a PDF. Errors: "Not signed in", "Not a link
// of the service", the service's error for a status outside 200 to 399,
// "The billing link led nowhere that can be opened: <location>", "The
// billing link answered neither a page nor a PDF (<content type>)", a
// failure to write or open the file.
Result<void, std::string> open_billing_link(const CommandHost& host, const std::string& url,
                                            const DesktopOpener& open);

}  // namespace vaskor::commands
