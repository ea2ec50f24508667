#pragma once
// A cpp-httplib server on 127.0.0.1 with a system-chosen port, run on its own
// thread for the lifetime of the object.

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace vaskor::cli::testing {

class LocalHttpServer {
  public:
    LocalHttpServer() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() {
        server.stop();
        thread_.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    // "http://<host>:<port>"
    std::string origin(const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port_);
    }

    httplib::Server server;

  private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace vaskor::cli::testing
