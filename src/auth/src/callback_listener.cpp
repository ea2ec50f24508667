#include "auth/callback_listener.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <cstdio>
#include <future>
#include <system_error>

#include "auth/loopback_sockets.hpp"
#include "auth/os_error.hpp"
#include "callback_server.hpp"

namespace vaskor::auth {

FieldsSender::~FieldsSender() {
    if (!slot_) return;
    {
        std::lock_guard lock(slot_->mutex);
        slot_->sender_gone = true;
    }
    slot_->ready.notify_all();
}

bool FieldsSender::send(CallbackFields fields) {
    {
        std::lock_guard lock(slot_->mutex);
        if (slot_->receiver_gone || slot_->fields) return false;
        slot_->fields = std::move(fields);
    }
    slot_->ready.notify_all();
    return true;
}

FieldsReceiver::~FieldsReceiver() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_gone = true;
    slot_->fields.reset();
}

WaitOutcome FieldsReceiver::wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(slot_->mutex);
    const bool settled =
        slot_->ready.wait_for(lock, limit, [&] { return slot_->fields || slot_->sender_gone; });
    if (slot_->fields) {
        CallbackFields fields = std::move(*slot_->fields);
        slot_->fields.reset();
        // At most one message is ever handed over.
        slot_->receiver_gone = true;
        return fields;
    }
    if (!settled) return WaitTimedOut{};
    return ChannelClosed{};
}

bool FieldsReceiver::closed() {
    std::lock_guard lock(slot_->mutex);
    return slot_->sender_gone && !slot_->fields;
}

std::pair<FieldsSender, FieldsReceiver> make_fields_channel() {
    auto slot = std::make_shared<detail::FieldsSlot>();
    return {FieldsSender(slot), FieldsReceiver(slot)};
}

namespace {

std::optional<std::string> header(const httplib::Request& request, const char* name) {
    if (!request.has_header(name)) return std::nullopt;
    return request.get_header_value(name);
}

CallbackRequest to_callback_request(const httplib::Request& req) {
    return {
        req.method, req.target,  header(req, "Content-Length"), header(req, "Transfer-Encoding"),
        req.body,   std::nullopt};
}

}  // namespace

void serve_sign_in_callback(std::shared_ptr<CallbackServer> server,
                            std::shared_ptr<CallbackHandover> handover) {
    // Requests are served by the server's single worker, one at a time; the
    // shared flag turns away connections that were queued behind the
    // callback, on this address or the other one.
    auto not_found = [](httplib::Response& res) {
        res.status = 404;
        res.set_content("Not Found", "text/plain; charset=UTF-8");
    };
    auto reply_to = [&](const CallbackRequest& request, httplib::Response& res) {
        if (handover->handed_over) return not_found(res);
        CallbackReply reply = handle_callback_request(request, handover->state);
        if (reply.fields && handover->handed_over.exchange(true)) return not_found(res);
        res.status = reply.status;
        res.set_content(reply.body, reply.content_type);
        if (reply.fields) {
            handover->sender.send(std::move(*reply.fields));
            server->stop();
        }
    };
    // Every request is answered here, before the server reads a body: the
    // declared body is read here whatever the method, within the listener's
    // limits, so that neither the method nor the body's size decides.
    server->set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        CallbackRequest request = to_callback_request(req);
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
            auto body = server->read_declared_body(req);
            if (body) {
                request.body = std::move(*body);
            } else {
                request.read_error = body.error();
            }
        }
        reply_to(request, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    // The server answers a request whose header fields it could not read
    // (cut short, too long, too slow) on its own, with an empty error page:
    // such a request is answered as unreadable. Every answer of ours has a
    // body, and a request whose first line could not be parsed has no method.
    server->set_error_handler(httplib::Server::HandlerWithResponse(
        [&](const httplib::Request& req, httplib::Response& res) {
            if (req.method.empty() || !res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            CallbackRequest request = to_callback_request(req);
            request.read_error = "the request body could not be read";
            reply_to(request, res);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server->serve();
}

SignInListener::SignInListener(std::vector<std::shared_ptr<CallbackServer>> servers,
                               std::uint16_t port, FieldsReceiver receiver)
    : servers_(std::move(servers)), port_(port), receiver_(std::move(receiver)) {}

SignInListener::~SignInListener() {
    stop();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.detach();
    }
}

Result<std::unique_ptr<SignInListener>, std::string> SignInListener::start(
    std::string state, std::chrono::milliseconds request_time_limit) {
    auto sockets = bind_loopback_listeners();
    if (!sockets) {
        return unexpected(fmt::format("could not start the sign-in listener: {}",
                                      os_error_text(sockets.error())));
    }
    const std::uint16_t port = sockets->port();
    std::vector<std::shared_ptr<CallbackServer>> servers;
    servers.push_back(std::make_shared<CallbackServer>(std::move(sockets->ipv4)));
    if (sockets->ipv6)
        servers.push_back(std::make_shared<CallbackServer>(std::move(*sockets->ipv6)));
    for (auto& server : servers) {
        server->new_task_queue = [] { return new httplib::ThreadPool(1); };
        server->set_keep_alive_max_count(1);
        server->set_request_time_limit(request_time_limit);
    }

    auto [sender, receiver] = make_fields_channel();
    auto handover = std::make_shared<CallbackHandover>(std::move(sender), std::move(state));
    std::unique_ptr<SignInListener> listener(
        new SignInListener(servers, port, std::move(receiver)));
    // The threads wait until all of them exist: a listener that could not
    // start them all serves nothing, and its sockets close with it.
    std::promise<bool> all_started;
    const std::shared_future<bool> go = all_started.get_future().share();
    for (const auto& server : servers) {
        try {
            listener->threads_.emplace_back([server, handover, go] {
                if (go.get()) serve_sign_in_callback(server, handover);
            });
        } catch (const std::system_error&) {
            all_started.set_value(false);
            for (auto& thread : listener->threads_) thread.join();
            return unexpected(std::string("failed to spawn thread"));
        }
    }
    // From here on only the threads hold the sending end.
    handover.reset();
    all_started.set_value(true);
    // stop() only reaches a server that is already listening: wait until
    // each is, or until its thread has given up.
    for (const auto& server : servers) {
        while (!server->is_running() && !server->finished()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return listener;
}

std::string SignInListener::redirect_uri() const {
    return fmt::format("http://localhost:{}", port_);
}

WaitOutcome SignInListener::wait(std::chrono::milliseconds limit) {
    WaitOutcome outcome = receiver_.wait_for(limit);
    if (std::holds_alternative<CallbackFields>(outcome)) {
        // The server that took the callback has stopped; the others stop now.
        stop();
        for (auto& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
        fmt::print(stderr, "server closed\n");
    } else if (std::holds_alternative<WaitTimedOut>(outcome)) {
        stop();
    }
    if (cancelled_) return WaitCancelled{};
    if (!std::holds_alternative<CallbackFields>(outcome) && replaced_) return WaitReplaced{};
    return outcome;
}

void SignInListener::replace() {
    replaced_ = true;
    stop();
}

void SignInListener::cancel() {
    cancelled_ = true;
    stop();
}

void SignInListener::stop() {
    for (auto& server : servers_) server->stop();
}

}  // namespace vaskor::auth
