#include "desktop/guiapp/backend/backend.h"

#include <sodium.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/failure.h"
#include "desktop/guiapp/output_redaction.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/runner.h"
#include "internal/service/core/rc_read.h"
#include "internal/service/session/user_manage.h"

namespace orvik::guiapp {

using jsonutil::GetIfPresent;
using jsonutil::PutIfNotEmpty;

namespace {

void wipeString(std::string& s) {
  if (s.capacity() > 0) {
    s.resize(s.capacity());
    sodium_memzero(s.data(), s.size());
  }
  s.clear();
}

bool blank(const std::string& s) { return str::TrimView(s).empty(); }

// Account actions are not registered operations: the page cannot cancel them and
// they emit no events. They run under the application's context, so that shutdown
// stops one that hangs, and under a time limit.
cmdexec::ExecResult runUserManagement(App& app, const session::UserManageCommand& cmd) {
  const auto limit = app.backend().accountActionTimeout;
  auto [ctx, cancel] = Context::WithCancel(app.appContext());
  bool timedOut = false;  // written by the timer before it cancels, read after join
  std::thread timer([&, ctx = ctx, cancel = cancel] {
    if (!ctx->WaitFor(limit)) {
      timedOut = true;
      cancel();
    }
  });
  auto result = cmdexec::ExecRidorivoContext(ctx, cmd.Args);
  cancel();
  timer.join();
  if (timedOut) {
    const auto ms = limit.count();
    const std::string within = ms % 60000 == 0 ? std::to_string(ms / 60000) + " minutes"
                               : ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds"
                                                : std::to_string(ms) + " milliseconds";
    cmdexec::ErrorInfo e;
    e.ExitCode = "GUI";
    e.ProgramErrorCode = "GUI";
    e.Severity = "error";
    e.Description = "Account action timed out";
    e.ErrorMessage = "The account action did not finish within " + within +
                     " and was stopped. Check that the backend is reachable and try again.";
    result.second = cmdexec::CommandResult{"", {e}};
  }
  // The passwords it was given are masked before anything reads the output: an
  // echoed command line holds them whole only until it is redacted.
  const SecretScrubber scrub = SecretScrubber::ForArgs(cmd.Args);
  return {scrub.Apply(result.first), scrub.Apply(result.second)};
}

struct SessionSnapshot {
  bool loggedIn = false;
  bool admin = false;
  std::string rcFile;
  uint64_t generation = 0;
};

SessionSnapshot snapshot(BackendState& b) {
  std::lock_guard lock(b.mu);
  return {b.auth.LoggedIn, b.auth.LoggedIn && b.auth.IsAdmin(), b.auth.RcFile, b.generation};
}

// Clears the session; with `onlyGeneration`, only if it is still that session
// (a login that happened meanwhile is not thrown away). Stops the refresher when
// the session was cleared.
void clearAuthSession(BackendState& b, std::optional<uint64_t> onlyGeneration = std::nullopt) {
  {
    std::lock_guard lock(b.mu);
    if (onlyGeneration && *onlyGeneration != b.generation) return;
    b.auth.Wipe();
    ++b.generation;
  }
  std::lock_guard lock(b.refresherMu);
  b.refresher.Stop();
  b.refresherURL.clear();
}

SessionStatusResponse gateFailure(const std::string& message) {
  SessionStatusResponse r;
  r.error = message;
  OperationError card;
  card.message = message;
  card.severity = "error";
  r.errors.push_back(card);
  r.targetTab = kBackendAccessTab;
  return r;
}

}  // namespace

// ---- session ----

void AuthSession::Wipe() {
  wipeString(Password);
  LoggedIn = false;
  Username.clear();
  Role.clear();
  RcFile.clear();
}

bool AuthSession::IsAdmin() const { return str::EqualFold(Role, "admin"); }

std::optional<BackendCredentials> SessionCredentials(App& app) {
  BackendState& b = app.backend();
  std::lock_guard lock(b.mu);
  if (!b.auth.LoggedIn || b.auth.Username.empty() || b.auth.Password.empty()) return std::nullopt;
  return BackendCredentials{b.auth.Username, b.auth.Password};
}

BackendState& App::backend() {
  std::call_once(backendOnce_, [this] { backend_ = std::make_shared<BackendState>(); });
  return *backend_;
}

void App::stopRefresher() {
  BackendState& b = backend();
  std::lock_guard lock(b.refresherMu);
  b.refresher.Stop();
  b.refresherURL.clear();
}

// ---- records ----

void from_json(const json& j, LoginRequest& v) {
  GetIfPresent(j, "username", v.username);
  GetIfPresent(j, "password", v.password);
  GetIfPresent(j, "rcFile", v.rcFile);
}

void to_json(json& j, const LoginResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "role", v.role);
  PutIfNotEmpty(j, "message", v.message);
  PutIfNotEmpty(j, "errors", v.errors);
}

void to_json(json& j, const AuthStateResponse& v) {
  j = json{{"loggedIn", v.loggedIn}};
  PutIfNotEmpty(j, "username", v.username);
  PutIfNotEmpty(j, "role", v.role);
  PutIfNotEmpty(j, "rcFile", v.rcFile);
  j["isAdmin"] = v.isAdmin;
}

void from_json(const json& j, ChangePasswordRequest& v) {
  GetIfPresent(j, "oldPassword", v.oldPassword);
  GetIfPresent(j, "newPassword", v.newPassword);
}

void to_json(json& j, const UserDTO& v) {
  j = json{{"username", v.username}, {"email", v.email}, {"role", v.role}};
}

void to_json(json& j, const UsersResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "users", v.users);
  PutIfNotEmpty(j, "error", v.error);
}

void from_json(const json& j, RegisterUserRequest& v) {
  GetIfPresent(j, "username", v.username);
  GetIfPresent(j, "password", v.password);
  GetIfPresent(j, "confirmPassword", v.confirmPassword);
  GetIfPresent(j, "email", v.email);
  GetIfPresent(j, "role", v.role);
}

void to_json(json& j, const SessionStatusResponse& v) {
  j = json{{"ok", v.ok}};
  PutIfNotEmpty(j, "error", v.error);
  PutIfNotEmpty(j, "errors", v.errors);
  PutIfNotEmpty(j, "targetTab", v.targetTab);
}

// ---- operations ----

LoginResponse App::Login(const LoginRequest& req) {
  LoginResponse resp;
  if (blank(req.username) || blank(req.password)) {
    resp.message = "Username and password are required.";
    return resp;
  }
  if (blank(req.rcFile)) {
    resp.message = "Please select RC file path first.";
    return resp;
  }
  std::error_code ec;
  auto st = std::filesystem::status(req.rcFile, ec);
  if (ec || !std::filesystem::exists(st)) {
    resp.message = "RC file does not exist: " + req.rcFile;
    return resp;
  }
  auto cmd = session::LoginCommand(req.username, req.password, req.rcFile);
  if (auto bad = session::CheckUserManageValues(cmd)) {
    resp.message = bad->message;
    return resp;
  }
  auto [output, result] = runUserManagement(*this, cmd);
  wipeString(cmd.BackendPassword);
  for (auto& a : cmd.Args) wipeString(a);
  if (result) {
    Failure f = failureFromCommandResult(result);
    if (auto backendText = consoleTextFor288_2(result, output)) {
      resp.message = *backendText;
    } else {
      resp.message = !f.text.empty() ? f.text : str::Trim(output);
    }
    resp.errors = std::move(f.cards);
    return resp;
  }
  std::string role = session::ParseLoginRoleString(output);
  if (role.empty()) {
    resp.message = "Login failed, please check username, password or RC path.";
    return resp;
  }

  BackendState& b = backend();
  {
    std::lock_guard lock(b.mu);
    b.auth.Wipe();
    b.auth.LoggedIn = true;
    b.auth.Username = req.username;
    b.auth.Password = req.password;
    b.auth.Role = role;
    b.auth.RcFile = req.rcFile;
    ++b.generation;
  }
  // A refresher still serving another gateway would keep refreshing a token that
  // no longer belongs to it; the session gate starts one for the new gateway.
  std::string gateway = session::GetGatewayURL(req.rcFile);
  {
    std::lock_guard lock(b.refresherMu);
    if (b.refresher.IsRunning() && b.refresherURL != gateway) {
      b.refresher.Stop();
      b.refresherURL.clear();
    }
  }
  resp.ok = true;
  resp.role = role;
  resp.message = "Login successful.";
  return resp;
}

ActionResponse App::Logout() {
  auto [output, result] = runUserManagement(*this, session::LogoutCommand());
  if (result) return actionFailure(result, "");
  clearAuthSession(backend());
  return ActionResponse{true, "", {}};
}

ActionResponse App::ChangePassword(const ChangePasswordRequest& req) {
  if (!snapshot(backend()).loggedIn) return actionFailureMsg("Please login first.");
  if (blank(req.oldPassword) || blank(req.newPassword)) return actionFailureMsg("Password fields cannot be empty.");
  auto cmd = session::ChangePasswordCommand(req.oldPassword, req.newPassword);
  if (auto bad = session::CheckUserManageValues(cmd)) return actionFailureMsg(bad->message);
  auto [output, result] = runUserManagement(*this, cmd);
  for (auto& a : cmd.Args) wipeString(a);
  if (result) return actionFailure(result, output);
  clearAuthSession(backend());
  return ActionResponse{true, "", {}};
}

UsersResponse App::ListUsers() {
  UsersResponse resp;
  auto s = snapshot(backend());
  if (!s.loggedIn) {
    resp.error = "Please login first.";
    return resp;
  }
  if (!s.admin) {
    resp.error = "Admin role required to list users.";
    return resp;
  }
  auto [output, result] = runUserManagement(*this, session::ListUsersCommand());
  if (result) {
    if (auto backendText = consoleTextFor288_2(result, output)) {
      resp.error = *backendText;
    } else {
      resp.error = formatCommandResult(result).text;
    }
    return resp;
  }
  auto users = session::ParseUserListForGUI(output);
  if (!users) {
    resp.error = users.error().message;
    return resp;
  }
  for (auto& u : *users) resp.users.push_back(UserDTO{u.Username, u.Email, u.Role});
  resp.ok = true;
  return resp;
}

ActionResponse App::RegisterUser(const RegisterUserRequest& req) {
  auto s = snapshot(backend());
  if (!s.loggedIn || !s.admin) return actionFailureMsg("Admin login required.");
  if (blank(req.username) || blank(req.password) || blank(req.email) || blank(req.role)) {
    return actionFailureMsg("All fields are required.");
  }
  if (req.password != req.confirmPassword) return actionFailureMsg("Passwords do not match.");
  auto cmd = session::RegisterUserCommand(req.username, req.password, req.email, req.role);
  if (auto bad = session::CheckUserManageValues(cmd)) return actionFailureMsg(bad->message);
  auto [output, result] = runUserManagement(*this, cmd);
  for (auto& a : cmd.Args) wipeString(a);
  if (result) return actionFailure(result, output);
  return ActionResponse{true, "", {}};
}

ActionResponse App::DeleteUser(const std::string& userName) {
  auto s = snapshot(backend());
  if (!s.loggedIn || !s.admin) return actionFailureMsg("Admin login required.");
  if (blank(userName)) return actionFailureMsg("Username is required.");
  auto cmd = session::DeleteUserCommand(userName);
  if (auto bad = session::CheckUserManageValues(cmd)) return actionFailureMsg(bad->message);
  std::string signedIn;
  {
    BackendState& b = backend();
    std::lock_guard lock(b.mu);
    signedIn = b.auth.Username;
  }
  auto [output, result] = runUserManagement(*this, cmd);
  if (result) return actionFailure(result, "");
  if (str::Trim(userName) == str::Trim(signedIn)) {
    // The session of an account that no longer exists is worth nothing: the
    // tool's logout removes its tokens (a refusal changes nothing here) and the
    // application signs out, so no later call goes out under the deleted name.
    (void)runUserManagement(*this, session::LogoutCommand());
    clearAuthSession(backend(), s.generation);
  }
  return ActionResponse{true, "", {}};
}

AuthStateResponse App::GetAuthState() {
  BackendState& b = backend();
  std::lock_guard lock(b.mu);
  return AuthStateResponse{b.auth.LoggedIn, b.auth.Username, b.auth.Role, b.auth.RcFile, b.auth.IsAdmin()};
}

SessionStatusResponse App::EnsureBackendSession(const std::string& rcPath) {
  BackendState& b = backend();
  auto s = snapshot(b);
  SessionStatusResponse ok;
  ok.ok = true;
  if (!s.loggedIn || blank(s.rcFile)) return ok;
  std::string gateway = session::GetGatewayURL(s.rcFile);
  if (gateway.empty()) return ok;
  if (!blank(rcPath)) {
    std::string requested = session::GetGatewayURL(rcPath);
    if (!requested.empty() && requested != gateway) {
      clearAuthSession(b, s.generation);
      return gateFailure(kGatewayChangedMessage);
    }
  }
  auto token = session::ReadSessionToken();
  if (token && token->HasCredentials() && token->IsExpired()) {
    if (session::TestSessionRefresh(gateway) != 0) {
      clearAuthSession(b, s.generation);
      return gateFailure(kSessionExpiredMessage);
    }
  }
  {
    std::lock_guard refLock(b.refresherMu);
    // A logout or a new login while the gate ran decides instead of this check.
    bool current;
    {
      std::lock_guard lock(b.mu);
      current = b.generation == s.generation && b.auth.LoggedIn;
    }
    if (current && !b.refresher.IsRunning()) {
      b.refresher.Start(gateway);
      b.refresherURL = gateway;
    }
  }
  return ok;
}

bool App::IsRepoSourceProxy(const std::string& rcPath) { return core::IsRepoSourceProxy(rcPath); }

Result<std::string> App::GetRepoMode(const std::string& rcPath) { return core::GetRepoMode(rcPath); }

}  // namespace orvik::guiapp
