#pragma once
// The loopback listener of a browser sign-in: an HTTP server on 127.0.0.1
// with a system-chosen port, served by a thread of its own, that hands the
// first callback's form fields to the waiting flow.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "auth/callback_request.hpp"
#include "result.hpp"

namespace httplib {
class Server;
}

namespace vaskor::auth {

namespace detail {
struct FieldsSlot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<CallbackFields> fields;
    bool sender_gone = false;
    bool receiver_gone = false;
};
}  // namespace detail

// The sending end of a one-message channel of callback fields. Destroying it
// without sending closes the channel.
class FieldsSender {
  public:
    explicit FieldsSender(std::shared_ptr<detail::FieldsSlot> slot) : slot_(std::move(slot)) {}
    FieldsSender(FieldsSender&&) noexcept = default;
    FieldsSender& operator=(FieldsSender&&) = delete;
    FieldsSender(const FieldsSender&) = delete;
    FieldsSender& operator=(const FieldsSender&) = delete;
    ~FieldsSender();

    // Hands the fields over; false (fields dropped) when the receiver has
    // stopped waiting or something was sent already.
    bool send(CallbackFields fields);

  private:
    std::shared_ptr<detail::FieldsSlot> slot_;
};

struct WaitTimedOut {};
struct ChannelClosed {};
using WaitOutcome = std::variant<CallbackFields, WaitTimedOut, ChannelClosed>;

// The receiving end.
class FieldsReceiver {
  public:
    explicit FieldsReceiver(std::shared_ptr<detail::FieldsSlot> slot) : slot_(std::move(slot)) {}
    FieldsReceiver(FieldsReceiver&&) noexcept = default;
    FieldsReceiver& operator=(FieldsReceiver&&) = delete;
    FieldsReceiver(const FieldsReceiver&) = delete;
    FieldsReceiver& operator=(const FieldsReceiver&) = delete;
    ~FieldsReceiver();

    // Waits up to `limit` for the fields.
    WaitOutcome wait_for(std::chrono::milliseconds limit);

    // True when the sender is gone without sending.
    bool closed();

  private:
    std::shared_ptr<detail::FieldsSlot> slot_;
};

std::pair<FieldsSender, FieldsReceiver> make_fields_channel();

// Body of the listener thread: serves requests one at a time until the first
// callback has been handed over (or the server is stopped), then returns.
void serve_sign_in_callback(std::shared_ptr<httplib::Server> server, FieldsSender sender);

// A started listener, owned by one flow.
class SignInListener {
  public:
    // Binds 127.0.0.1:0 and starts the listener thread. Errors:
    // "could not start the sign-in listener: {}" or "failed to spawn thread".
    static Result<std::unique_ptr<SignInListener>, std::string> start();

    SignInListener(const SignInListener&) = delete;
    SignInListener& operator=(const SignInListener&) = delete;
    // Stops the server and lets the thread end by itself if it still runs.
    ~SignInListener();

    std::uint16_t port() const { return port_; }
    // "http://localhost:{port}".
    std::string redirect_uri() const;

    // Waits up to `limit` for the callback. On fields, the listener thread is
    // joined and "server closed" is written to standard error; on a time-out
    // the server is stopped first.
    WaitOutcome wait(std::chrono::milliseconds limit);

    // Ends the request loop ("unblock").
    void stop();

  private:
    SignInListener(std::shared_ptr<httplib::Server> server, std::uint16_t port,
                   FieldsReceiver receiver);

    std::shared_ptr<httplib::Server> server_;
    std::uint16_t port_;
    FieldsReceiver receiver_;
    std::thread thread_;
};

}  // namespace vaskor::auth
