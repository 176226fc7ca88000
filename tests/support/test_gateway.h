#pragma once
// A scripted backend gateway on 127.0.0.1 for tests: answers
// "POST <base>/auth/refresh" with the statuses and bodies it was given, in order
// (the last one repeats), and remembers what it was sent. The target links
// Debian's cpp-httplib (PkgConfig::CPPHTTPLIB), which brings TLS support.

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvik::testing {

struct GatewayReply {
  GatewayReply(int s = 200, std::string b = "", std::string loc = "")
      : status(s), body(std::move(b)), location(std::move(loc)) {}
  int status = 200;
  std::string body;
  std::string location;  // sent as Location header when not empty
};

struct GatewayRequest {
  std::string authorization;
  std::string contentType;
  std::string accept;
  std::string body;
};

class TestGateway {
 public:
  // Takes a server (plain or TLS), binds it to a free loopback port and serves.
  explicit TestGateway(std::unique_ptr<httplib::Server> server, std::string scheme = "http")
      : server_(std::move(server)), scheme_(std::move(scheme)) {
    server_->Post("/auth/refresh", [this](const httplib::Request& req, httplib::Response& res) {
      GatewayReply reply;
      std::function<void()> hook;
      {
        std::lock_guard lock(mu_);
        requests_.push_back({req.get_header_value("Authorization"), req.get_header_value("Content-Type"),
                             req.get_header_value("Accept"), req.body});
        if (!replies_.empty()) {
          size_t i = std::min(requests_.size() - 1, replies_.size() - 1);
          reply = replies_[i];
        }
        hook = beforeReply_;
      }
      if (hook) hook();
      res.status = reply.status;
      if (!reply.location.empty()) res.set_header("Location", reply.location);
      res.set_content(reply.body, "application/json");
    });
    server_->Post("/elsewhere", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu_);
      ++elsewhereHits_;
      res.set_content(R"({"access_token":"redirected"})", "application/json");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test gateway cannot bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
  }
  ~TestGateway() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  TestGateway(const TestGateway&) = delete;
  TestGateway& operator=(const TestGateway&) = delete;

  void Script(std::vector<GatewayReply> replies) {
    std::lock_guard lock(mu_);
    replies_ = std::move(replies);
  }
  // Runs before each reply is sent (for example to change the token file meanwhile).
  void BeforeReply(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    beforeReply_ = std::move(hook);
  }
  std::string BaseURL(const std::string& host = "127.0.0.1") const {
    return scheme_ + "://" + host + ":" + std::to_string(port_);
  }
  int Port() const { return port_; }
  std::vector<GatewayRequest> Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  int ElsewhereHits() const {
    std::lock_guard lock(mu_);
    return elsewhereHits_;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<GatewayReply> replies_;
  std::vector<GatewayRequest> requests_;
  std::function<void()> beforeReply_;
  int elsewhereHits_ = 0;
};

}  // namespace orvik::testing
