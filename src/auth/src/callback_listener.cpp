#include "auth/callback_listener.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <system_error>

#include "auth/os_error.hpp"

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
    CallbackRequest request{
        req.method, req.target,  header(req, "Content-Length"), header(req, "Transfer-Encoding"),
        req.body,   std::nullopt};
    // The server reads a body only for methods that usually carry one; the
    // body of any other request stays unread.
    const bool body_read = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
                           req.method == "DELETE";
    const auto& length = request.content_length;
    const bool declares_body =
        request.transfer_encoding ||
        (length && length->find_first_not_of("0123456789") == std::string::npos &&
         length->find_first_not_of('0') != std::string::npos);
    if (!body_read && declares_body) request.read_error = "the request body could not be read";
    return request;
}

}  // namespace

void serve_sign_in_callback(std::shared_ptr<httplib::Server> server, FieldsSender sender) {
    // Requests are served by the server's single worker, one at a time; the
    // flag turns away connections that were queued behind the callback.
    bool handed_over = false;
    auto reply_to = [&](const CallbackRequest& request, httplib::Response& res) {
        if (handed_over) {
            res.status = 404;
            res.set_content("Not Found", "text/plain; charset=UTF-8");
            return;
        }
        CallbackReply reply = handle_callback_request(request);
        res.status = reply.status;
        res.set_content(reply.body, reply.content_type);
        if (reply.fields) {
            handed_over = true;
            sender.send(std::move(*reply.fields));
            server->stop();
        }
    };
    auto answer = [&](const httplib::Request& req, httplib::Response& res) {
        reply_to(to_callback_request(req), res);
    };
    // A request without a declared body length is answered before the server
    // tries to read a body that was never announced.
    server->set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        answer(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    // The server answers a body it could not read (cut short, broken chunks,
    // an encoding it cannot undo) on its own, with an empty error page: such a
    // request is answered as unreadable. Every answer of ours has a body, and
    // a request whose first line could not be parsed has no method.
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
    const std::string any = ".*";
    server->Get(any, answer);
    server->Post(any, answer);
    server->Put(any, answer);
    server->Patch(any, answer);
    server->Delete(any, answer);
    server->Options(any, answer);
    server->listen_after_bind();
}

SignInListener::SignInListener(std::shared_ptr<httplib::Server> server, std::uint16_t port,
                               FieldsReceiver receiver)
    : server_(std::move(server)), port_(port), receiver_(std::move(receiver)) {}

SignInListener::~SignInListener() {
    stop();
    if (thread_.joinable()) thread_.detach();
}

Result<std::unique_ptr<SignInListener>, std::string> SignInListener::start() {
    auto [sender, receiver] = make_fields_channel();
    auto server = std::make_shared<httplib::Server>();
    server->new_task_queue = [] { return new httplib::ThreadPool(1); };
    server->set_keep_alive_max_count(1);

    // The thread is started before the port is bound: a server that was bound
    // but never served would keep its socket open.
    std::promise<bool> bound;
    std::future<bool> go = bound.get_future();
    std::thread thread;
    try {
        thread = std::thread([server, sender = std::move(sender), go = std::move(go)]() mutable {
            if (go.get()) serve_sign_in_callback(server, std::move(sender));
        });
    } catch (const std::system_error&) {
        return unexpected(std::string("failed to spawn thread"));
    }
    errno = 0;
    const int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        const int code = errno;
        bound.set_value(false);
        thread.join();
        const std::string reason =
            code != 0 ? os_error_text(code) : std::string("could not bind 127.0.0.1:0");
        return unexpected(fmt::format("could not start the sign-in listener: {}", reason));
    }
    std::unique_ptr<SignInListener> listener(
        new SignInListener(server, static_cast<std::uint16_t>(port), std::move(receiver)));
    listener->thread_ = std::move(thread);
    bound.set_value(true);
    // stop() only reaches a server that is already listening: wait until it
    // is, or until the thread has given up.
    while (!server->is_running() && !listener->receiver_.closed()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return listener;
}

std::string SignInListener::redirect_uri() const {
    return fmt::format("http://localhost:{}", port_);
}

WaitOutcome SignInListener::wait(std::chrono::milliseconds limit) {
    WaitOutcome outcome = receiver_.wait_for(limit);
    if (std::holds_alternative<CallbackFields>(outcome)) {
        if (thread_.joinable()) thread_.join();
        fmt::print(stderr, "server closed\n");
    } else if (std::holds_alternative<WaitTimedOut>(outcome)) {
        stop();
    }
    return outcome;
}

void SignInListener::stop() {
    server_->stop();
}

}  // namespace vaskor::auth
