#include "desktop/host/web/web_host.h"

#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>

#include "internal/infra/base/json_util.h"

namespace orvik::host {

namespace {

constexpr const char* kJson = "application/json";

void securityHeaders(httplib::Response& res) {
  res.set_header("Content-Security-Policy", std::string(PageSecurityPolicy()));
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
}

void jsonError(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  securityHeaders(res);
  res.set_content(jsonutil::Dump(json{{"error", text}}), kJson);
}

// One event message as an event-stream message: each of its lines (a raw output
// text has many) a "data" line, which the page joins with line breaks again. The
// hub sends no carriage return, the only other line end of the format.
void appendEventStreamMessage(std::string& out, std::string_view message) {
  size_t start = 0;
  for (size_t nl = message.find('\n'); nl != std::string_view::npos; nl = message.find('\n', start)) {
    out.append("data: ").append(message.substr(start, nl + 1 - start));
    start = nl + 1;
  }
  out.append("data: ").append(message.substr(start)).append("\n\n");
}

}  // namespace

// The messages waiting for one event-stream connection.
struct WebHost::EventQueue {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::string> messages;
  size_t bytes = 0;
  size_t limit = 0;
  bool overflowed = false;

  void Push(std::string message) {
    std::lock_guard lock(mu);
    if (overflowed) return;
    bytes += message.size();
    if (bytes > limit) {
      // The page stopped reading; drop it rather than grow without bound. Its
      // event source reconnects and starts again from whole texts.
      overflowed = true;
      messages.clear();
    } else {
      messages.push_back(std::move(message));
    }
    cv.notify_one();
  }
};

WebHost::WebHost(guiapp::App& app, const OperationTable& table, WebHostOptions options)
    : app_(app), table_(table), options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
  routes();
}

WebHost::~WebHost() { Stop(); }

bool WebHost::sameHost(const std::string& host) const {
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool WebHost::sameOrigin(const std::string& origin) const {
  const std::string port = ":" + std::to_string(port_);
  return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

void WebHost::routes() {
  auto& svr = *server_;
  // Long operations hold a worker for their whole run and every open page holds
  // one for its event stream, so the pool is far larger than the core count.
  svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
  svr.set_payload_max_length(16u << 20);
  svr.set_keep_alive_timeout(30);
  // The library's default closes a connection after five requests, so that every
  // fifth call of a page pays a new connection.
  svr.set_keep_alive_max_count(100000);
  // An answer goes out as two writes (headers, then body). With Nagle's algorithm
  // the body waits for the browser's delayed acknowledgement of the headers, about
  // 40 ms on every call; the event stream's small messages would wait the same way.
  svr.set_tcp_nodelay(true);

  svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const bool hostOk = sameHost(req.get_header_value("Host"));
    const bool originOk = !req.has_header("Origin") || sameOrigin(req.get_header_value("Origin"));
    if (hostOk && originOk) return httplib::Server::HandlerResponse::Unhandled;
    jsonError(res, 403, "forbidden: requests must come from this page");
    return httplib::Server::HandlerResponse::Handled;
  });

  svr.Post("/bridge/call", [this](const httplib::Request& req, httplib::Response& res) {
    if (!ConstantTimeEquals(req.get_header_value("X-Bridge-Token"), options_.token)) {
      jsonError(res, 403, "forbidden: missing or wrong bridge token");
      return;
    }
    BridgeAnswer answer = HandleCall(app_, table_, req.body);
    res.status = answer.httpStatus;
    securityHeaders(res);
    res.set_content(std::move(answer.body), kJson);
  });

  svr.Get("/bridge/events", [this](const httplib::Request& req, httplib::Response& res) {
    if (!ConstantTimeEquals(req.get_param_value("token"), options_.token)) {
      jsonError(res, 403, "forbidden: missing or wrong bridge token");
      return;
    }
    auto queue = std::make_shared<EventQueue>();
    queue->limit = options_.maxQueuedEventBytes;
    // Subscribing here, before the response starts, means no event published
    // after the page's EventSource opened can be missed.
    uint64_t id = hub_.Subscribe([queue](std::string m) { queue->Push(std::move(m)); });
    securityHeaders(res);
    res.set_header("X-Accel-Buffering", "no");
    auto greeted = std::make_shared<bool>(false);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, queue, greeted](size_t, httplib::DataSink& sink) {
          if (!*greeted) {
            *greeted = true;
            static const std::string hello = ": connected\n\n";
            return sink.write(hello.data(), hello.size());
          }
          // One write carries at most about 1 MiB, so that the buffers on the way
          // to the socket stay small and are reused rather than faulted in fresh.
          constexpr size_t kBatchBytes = 1u << 20;
          std::string out;
          bool overflowed = false;
          {
            std::unique_lock lock(queue->mu);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (queue->messages.empty() && !queue->overflowed && !stopping_ &&
                   std::chrono::steady_clock::now() < deadline) {
              queue->cv.wait_for(lock, std::chrono::milliseconds(200));
            }
            overflowed = queue->overflowed;
            while (!queue->messages.empty() && out.size() < kBatchBytes) {
              const std::string& m = queue->messages.front();
              appendEventStreamMessage(out, m);
              queue->bytes -= m.size();
              queue->messages.pop_front();
            }
          }
          if (stopping_ || overflowed) return false;
          if (out.empty()) {
            static const std::string keepAlive = ": keep-alive\n\n";
            return sink.write(keepAlive.data(), keepAlive.size());
          }
          return sink.write(out.data(), out.size());
        },
        [this, id](bool) { hub_.Unsubscribe(id); });
  });

  svr.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    const PageAsset* asset = FindAsset(options_.page, req.path);
    if (!asset) {
      jsonError(res, 404, "not found");
      return;
    }
    securityHeaders(res);
    res.set_header("X-Frame-Options", "DENY");
    res.set_content(std::string(asset->data), std::string(asset->mime));
  });
}

Result<int> WebHost::Bind() {
  if (!IsValidToken(options_.token)) return Error{std::string("the bridge token must be ") + kTokenRule};
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return Error{"cannot listen on 127.0.0.1"};
  } else {
    if (!server_->bind_to_port("127.0.0.1", options_.port)) {
      return Error{"cannot listen on 127.0.0.1:" + std::to_string(options_.port)};
    }
    port_ = options_.port;
  }
  return port_;
}

void WebHost::Serve() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop() that comes before the server runs would be lost and leave the
  // listener blocked in accept() forever; return only once it runs.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void WebHost::Stop() {
  stopping_ = true;
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string WebHost::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + options_.token;
}

void WebHost::Publish(const std::string& name, const json& args) { hub_.Publish(name, args); }

void WebHost::PublishText(const std::string& name, const std::string& text) { hub_.PublishText(name, text); }

Result<std::string> WebHost::OpenFileDialog(const guiapp::FileDialogOptions&) {
  return Error{"native file dialogs are not available in the browser; use the page's file picker"};
}

Result<std::string> WebHost::SaveFileDialog(const guiapp::FileDialogOptions&) {
  return Error{"native file dialogs are not available in the browser; use the page's file picker"};
}

void WebHost::WarningDialog(const std::string& title, const std::string& message, const std::string&) {
  std::cerr << title << "\n" << message << std::endl;
}

std::string RandomToken() {
  unsigned char bytes[16];
  if (sodium_init() < 0) std::abort();  // no safe randomness: refuse to make a guessable token
  randombytes_buf(bytes, sizeof bytes);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

bool IsValidToken(const std::string& token) {
  if (token.size() < kMinTokenLength || token.size() > 256) return false;
  for (char c : token) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.' || c == '~';
    if (!ok) return false;
  }
  return true;
}

}  // namespace orvik::host
