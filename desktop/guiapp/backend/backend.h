#pragma once
// Backend access: the in-memory login session, the session refresher, and the
// records of the account operations (login, logout, password change, user
// administration, the session gate).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/service/session/session_token.h"

namespace orvik::guiapp {

class App;

// The login, held in memory only. The password is kept for the remote-update
// operations and wiped when the session is cleared or replaced.
struct AuthSession {
  bool LoggedIn = false;
  std::string Username;
  std::string Password;
  std::string Role;
  std::string RcFile;

  AuthSession() = default;
  AuthSession(const AuthSession&) = default;
  AuthSession& operator=(const AuthSession&) = default;
  ~AuthSession() { Wipe(); }
  // Zeroes the password's memory and empties every field.
  void Wipe();
  bool IsAdmin() const;
};

struct BackendState {
  // Guards `auth` and `generation`; held only to copy the session in or out.
  std::mutex mu;
  AuthSession auth;
  uint64_t generation = 0;  // bumped whenever the session is set or cleared

  // Serialises starting and stopping the refresher; never taken while `mu` is held.
  std::mutex refresherMu;
  session::SessionRefresher refresher;
  std::string refresherURL;  // the gateway the running refresher serves

  // How long an account action may take before its tool is stopped: a backend
  // that never answers must not hold a worker, or the host's shutdown, for ever.
  std::chrono::milliseconds accountActionTimeout{std::chrono::minutes(2)};
};

// The backend user name and password of the session, for operations that pass
// them to the tool; absent unless logged in with both.
struct BackendCredentials {
  std::string username;
  std::string password;
};
std::optional<BackendCredentials> SessionCredentials(App& app);

// ---- records ----

struct LoginRequest {
  std::string username;
  std::string password;
  std::string rcFile;
};
void from_json(const json& j, LoginRequest& v);  // no to_json: it carries a password

struct LoginResponse {
  bool ok = false;
  std::string role;
  std::string message;
  std::vector<OperationError> errors;
};
void to_json(json& j, const LoginResponse& v);

struct AuthStateResponse {
  bool loggedIn = false;
  std::string username;
  std::string role;
  std::string rcFile;
  bool isAdmin = false;
};
void to_json(json& j, const AuthStateResponse& v);

struct ChangePasswordRequest {
  std::string oldPassword;
  std::string newPassword;
};
void from_json(const json& j, ChangePasswordRequest& v);

struct UserDTO {
  std::string username;
  std::string email;
  std::string role;
  bool operator==(const UserDTO&) const = default;
};
void to_json(json& j, const UserDTO& v);

struct UsersResponse {
  bool ok = false;
  std::vector<UserDTO> users;
  std::string error;
};
void to_json(json& j, const UsersResponse& v);

struct RegisterUserRequest {
  std::string username;
  std::string password;
  std::string confirmPassword;
  std::string email;
  std::string role;
};
void from_json(const json& j, RegisterUserRequest& v);

struct SessionStatusResponse {
  bool ok = false;
  std::string error;
  std::vector<OperationError> errors;
  std::string targetTab;
};
void to_json(json& j, const SessionStatusResponse& v);

// Messages of the session gate.
inline constexpr const char* kGatewayChangedMessage =
    "The server in your RC file differs from the one you logged into. Please login again via Backend Access tab.";
inline constexpr const char* kSessionExpiredMessage =
    "Backend session expired. Please login again via Backend Access tab.";
inline constexpr const char* kBackendAccessTab = "Backend Access";

}  // namespace orvik::guiapp
