/*
 * Turns every start-up failure into one standard-error line and exit status 101. Context building
 * runs on a large-stack thread, and its result or exception text comes back through captured
 * variables. Exceptions from the start function are caught the same way.
 */
#include "app/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/context_thread.hpp"

namespace vaskor {
namespace {

// The text of the exception being handled, whatever its type.
std::string current_exception_text() {
    // Rethrows the active exception to read its text, so this may only be called inside a catch
    // handler.
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

void fail_startup(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::exit(kStartupFailureStatus);  // NOLINT(concurrency-mt-unsafe)
}

webview::Context build_context_on_thread(const std::function<webview::Context()>& build) {
    std::optional<webview::Context> context;
    std::string context_error;
    const std::string thread_error =
        run_on_thread_with_stack("build_context", kContextStackSize, [&] {
            try {
                context = build();
            } catch (...) {
                context_error = current_exception_text();
            }
        });
    // Thread failure is checked first; then an absent context means build threw, and context_error
    // holds its text.
    if (!thread_error.empty())
        fail_startup("unable to create thread with 8MiB stack: " + thread_error);
    if (!context)
        fail_startup("failed to create the generated application context: " + context_error);
    return std::move(*context);
}

void guard_startup(const std::function<void()>& start) {
    try {
        start();
    } catch (...) {
        fail_startup("error while running the application: " + current_exception_text());
    }
}

}  // namespace vaskor
