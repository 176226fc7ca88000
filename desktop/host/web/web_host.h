#pragma once
// The browser host: the same facade and page, served to a browser on 127.0.0.1.
//
//   GET  /, /app.js, ...              the embedded page, nothing else
//   POST /bridge/call                 {"op","args"}; needs X-Bridge-Token
//   GET  /bridge/events?token=...     server-sent events, one "data:" per event
//
// Every request must name this host in its Host header and, when it has one, in
// its Origin header, so that a web site whose name resolves to 127.0.0.1 (DNS
// rebinding) cannot reach the bridge. There are no native dialogs here: those
// operations answer an error, and a fatal start-up condition goes to standard
// error while the page keeps being served so that it can show it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "desktop/guiapp/host_services.h"
#include "desktop/host/bridge.h"
#include "desktop/host/operation_table.h"

namespace httplib {
class Server;
}

namespace orvik::host {

struct WebHostOptions {
  int port = 0;        // 0: any free port
  std::string token;   // required; see RandomToken()
  std::span<const PageAsset> page;
  size_t maxQueuedEventBytes = 64u << 20;  // a stalled page is disconnected past this
};

class WebHost : public guiapp::HostServices {
 public:
  WebHost(guiapp::App& app, const OperationTable& table, WebHostOptions options);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Binds 127.0.0.1 and returns the port; nothing is served before Serve().
  Result<int> Bind();
  // Serves on a background thread.
  void Serve();
  // Stops serving; waits for requests in progress.
  void Stop();
  // "http://127.0.0.1:PORT/?token=TOKEN"
  std::string Url() const;
  int Port() const { return port_; }

  // HostServices
  void Publish(const std::string& name, const json& args) override;
  void PublishText(const std::string& name, const std::string& text) override;
  Result<std::string> OpenFileDialog(const guiapp::FileDialogOptions& options) override;
  Result<std::string> SaveFileDialog(const guiapp::FileDialogOptions& options) override;
  void WarningDialog(const std::string& title, const std::string& message,
                     const std::string& button) override;
  // Keeps serving: the page must stay reachable to show why the tool cannot run.
  void Quit() override {}

 private:
  struct EventQueue;
  void routes();
  bool sameHost(const std::string& host) const;
  bool sameOrigin(const std::string& origin) const;

  guiapp::App& app_;
  const OperationTable& table_;
  WebHostOptions options_;
  std::unique_ptr<httplib::Server> server_;
  EventHub hub_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
};

// 128 random bits as 32 lower-case hexadecimal digits.
std::string RandomToken();
// A token given on the command line must survive a URL unchanged and carry at
// least 128 bits: at least 32 characters of the URL-safe set.
constexpr size_t kMinTokenLength = 32;
constexpr const char* kTokenRule = "32 to 256 letters, digits, '-', '_', '.' or '~'";
bool IsValidToken(const std::string& token);

}  // namespace orvik::host
