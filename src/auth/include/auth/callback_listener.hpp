#pragma once
// The loopback listener of a browser sign-in: HTTP servers on 127.0.0.1 and
// ::1 with one system-chosen port, each served by a thread of its own, that
// hand the first callback's form fields to the waiting flow.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "auth/callback_request.hpp"
#include "result.hpp"

namespace vaskor::auth {

class CallbackServer;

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
// A newer sign-in stopped the listener (SignInListener::replace).
struct WaitReplaced {};
// The user cancelled the sign-in in the program (SignInListener::cancel).
struct WaitCancelled {};
using WaitOutcome =
    std::variant<CallbackFields, WaitTimedOut, ChannelClosed, WaitReplaced, WaitCancelled>;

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

// What the servers of one listener share: the sending end of the channel,
// which closes once every listener thread has ended, the state that a
// callback must carry, and whether a callback has been handed over.
struct CallbackHandover {
    CallbackHandover(FieldsSender fields_sender, std::string expected_state)
        : sender(std::move(fields_sender)), state(std::move(expected_state)) {}
    FieldsSender sender;
    const std::string state;
    std::atomic<bool> handed_over{false};
};

// Body of a listener thread: serves requests one at a time until the first
// callback that carries the handover's state has been handed over (or the
// server is stopped), then returns. A form with another state is refused and
// the serving goes on.
void serve_sign_in_callback(std::shared_ptr<CallbackServer> server,
                            std::shared_ptr<CallbackHandover> handover);

// A started listener, owned by one flow.
class SignInListener {
  public:
    // Binds 127.0.0.1 and ::1 (where the machine has IPv6) on one port and
    // starts their threads, which take only a callback whose field "state"
    // is `state` and give each request at most `request_time_limit` to
    // arrive. Errors: "could not start the sign-in listener: {}" or "failed
    // to spawn thread".
    static Result<std::unique_ptr<SignInListener>, std::string> start(
        std::string state, std::chrono::milliseconds request_time_limit);

    SignInListener(const SignInListener&) = delete;
    SignInListener& operator=(const SignInListener&) = delete;
    // Stops the server and lets the thread end by itself if it still runs.
    ~SignInListener();

    std::uint16_t port() const { return port_; }
    // "http://localhost:{port}".
    std::string redirect_uri() const;

    // Waits up to `limit` for the callback. On fields, the servers are
    // stopped, the listener threads joined and "server closed" is written to
    // standard error; on a time-out the servers are stopped first. Answers
    // WaitReplaced when replace() ended the wait, and WaitCancelled once
    // cancel() was called, even when a callback came in just before: the
    // fields of a cancelled sign-in are dropped.
    WaitOutcome wait(std::chrono::milliseconds limit);

    // Ends the request loops ("unblock").
    void stop();

    // Ends the request loops for a newer sign-in; any thread may call it.
    void replace();

    // Ends the request loops because the user cancelled the sign-in; any
    // thread may call it. The port closes with the servers.
    void cancel();

  private:
    SignInListener(std::vector<std::shared_ptr<CallbackServer>> servers, std::uint16_t port,
                   FieldsReceiver receiver);

    std::vector<std::shared_ptr<CallbackServer>> servers_;
    std::uint16_t port_;
    FieldsReceiver receiver_;
    std::vector<std::thread> threads_;
    std::atomic<bool> replaced_{false};
    std::atomic<bool> cancelled_{false};
};

}  // namespace vaskor::auth
