#pragma once
// Reading plug-in command arguments.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webview/error.hpp"

namespace webview::plugins {

// Reads typed members of a command's argument object. The first problem is
// kept as the error text; every later read then answers empty.
class Args {
  public:
    Args(const nlohmann::json& args, std::string command)
        : args_(args), command_(std::move(command)) {}

    // The member `key` of the arguments, or of a nested object `key` path
    // such as {"options", "baseDir"}.
    std::optional<std::string> string(std::initializer_list<std::string_view> path,
                                      bool required = true);
    std::optional<bool> boolean(std::initializer_list<std::string_view> path, bool fallback);
    std::optional<std::int64_t> integer(std::initializer_list<std::string_view> path,
                                        bool required = true);
    std::optional<double> number(std::initializer_list<std::string_view> path,
                                 bool required = true);
    std::optional<std::vector<std::string>> strings(std::initializer_list<std::string_view> path,
                                                    bool required = true);
    // The raw member, or null.
    const nlohmann::json* raw(std::initializer_list<std::string_view> path) const;

    [[nodiscard]] bool ok() const { return !error_; }
    [[nodiscard]] const std::string& error() const { return *error_; }
    void fail(std::string_view key, std::string_view reason);

  private:
    const nlohmann::json* find(std::initializer_list<std::string_view> path,
                               std::string& name) const;
    const nlohmann::json& args_;
    std::string command_;
    std::optional<std::string> error_;
};

// "not supported on this platform" for commands that exist for other
// systems only.
std::string unsupported_text(std::string_view command);

}  // namespace webview::plugins
