// "UserManagement": backend login and account administration. Accounts live in
// the workspace file "ridorivo-sim-users.json" (password hashes only); a login
// writes the protected token file through the same protection layer the
// application reads it with.
#include <httplib.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "internal/infra/base/strings.h"
#include "internal/infra/tokenrefresh/jwt.h"
#include "internal/infra/tokenrefresh/paths.h"
#include "internal/infra/tokenrefresh/token_file.h"
#include "internal/service/core/rc_read.h"
#include "tools/ridorivo-sim/commands.h"

namespace sim {
namespace {

using nlohmann::json;
namespace tr = orvik::tokenrefresh;

constexpr const char* kUsersFile = "ridorivo-sim-users.json";

struct Account {
  std::string email;
  std::string role;
  std::string passwordHash;  // libsodium's pwhash string
};
using Accounts = std::map<std::string, Account>;

int printError(int exitCode, const std::string& description, const std::string& code,
               std::vector<std::string> messages, std::vector<std::string> instructions) {
  ErrorBlock b;
  b.exitCode = exitCode;
  b.description = description;
  b.programErrorCode = code;
  b.messages = std::move(messages);
  b.instructions = std::move(instructions);
  Out(FormatErrorBlock(b));
  return exitCode;
}

// The form the tool gives a backend refusal: HTTP client chatter, the status line
// and the backend's JSON body.
int backendError(const std::string& description, const std::string& url, int status, const std::string& reason,
                 const std::string& bodyError, const std::string& instruction) {
  return printError(41, description, "288.2",
                    {"Failed to send http request.", "Url: " + url, "HTTP code: " + std::to_string(status) + " (" +
                                                                        reason + ")",
                     json{{"error", bodyError}}.dump()},
                    {instruction});
}

std::optional<Accounts> loadAccounts() {
  Accounts accounts;
  std::ifstream in(kUsersFile);
  if (!in) return accounts;
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = json::parse(ss.str(), nullptr, false);
  if (!j.is_object() || !j.contains("users") || !j["users"].is_array()) return std::nullopt;
  for (const auto& u : j["users"]) {
    if (!u.is_object()) return std::nullopt;
    Account a;
    a.email = u.value("email", "");
    a.role = u.value("role", "user");
    a.passwordHash = u.value("passwordHash", "");
    accounts[u.value("username", "")] = a;
  }
  return accounts;
}

bool saveAccounts(const Accounts& accounts) {
  json users = json::array();
  for (const auto& [name, a] : accounts) {
    users.push_back({{"username", name}, {"email", a.email}, {"role", a.role}, {"passwordHash", a.passwordHash}});
  }
  std::string tmp = std::string(kUsersFile) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return false;
    out << json{{"users", users}}.dump(2) << "\n";
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), kUsersFile) == 0;
}

std::string hashPassword(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  // The smallest work factor: this is a simulator, and tests log in often.
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0) {
    return "";
  }
  return out;
}

bool passwordMatches(const Account& a, const std::string& password) {
  return !a.passwordHash.empty() &&
         crypto_pwhash_str_verify(a.passwordHash.c_str(), password.data(), password.size()) == 0;
}

std::string base64url(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.size() - 1);
  return out;
}

std::string randomText(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return base64url(raw);
}

std::string makeAccessToken(const std::string& user, const std::string& role, int64_t lifetime) {
  int64_t now = tr::NowUnix();
  json claims = {{"sub", user}, {"role", role}, {"iat", now}, {"exp", now + lifetime}};
  return base64url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url(claims.dump()) + "." + randomText(32);
}

std::optional<json> claimsOf(const std::string& token);

// The signed-in user named by the stored token, or the text the tool prints
// when there is none.
struct Caller {
  std::string user;
  std::string problem;  // "No valid token found..." or "Token expired or invalid..."
};

Caller currentCaller() {
  auto token = tr::ReadToken();
  if (!token) return {"", "No valid token found. Please login first."};
  int64_t exp = tr::GetJwtExp(token->AccessToken);
  if (ScenarioHas("user-token-expired") || token->IsExpired() || (exp > 0 && exp <= tr::NowUnix())) {
    return {"", "Token expired or invalid. Please login again."};
  }
  auto claims = claimsOf(token->AccessToken);
  if (!claims) return {"", "Token expired or invalid. Please login again."};
  return {(*claims)["sub"].get<std::string>(), ""};
}

std::string gatewayOf(const std::string& rcPath) {
  std::string gw = rcPath.empty() ? "" : orvik::core::GetGatewayURL(rcPath);
  return gw.empty() ? "https://gateway.invalid" : gw;
}

const std::vector<std::string> kValueOptions = {"--action",       "--bu",    "--bp",   "--old_password",
                                                "--new_password", "--email", "--role", "--rc_path",
                                                "--target_username"};
const std::vector<std::string> kSecretOptions = {"--bp", "--old_password", "--new_password"};

bool isSecretOption(const std::string& o) {
  return std::find(kSecretOptions.begin(), kSecretOptions.end(), o) != kSecretOptions.end();
}

// Options as the tool checks them: unknown options exit 3, a missing value (or,
// after a non-secret option, a value that begins with "-") exits 5.
std::optional<int> checkOptions(const Args& args) {
  for (size_t i = 2; i < args.size(); i += 2) {
    const std::string& a = args[i];
    if (std::find(kValueOptions.begin(), kValueOptions.end(), a) == kValueOptions.end()) {
      return printError(3, "Invalid option", "3.1", {"Unknown option: " + a}, {"Run ridorivo -h for the options."});
    }
    if (i + 1 >= args.size() || (!isSecretOption(a) && !args[i + 1].empty() && args[i + 1][0] == '-')) {
      return printError(5, "Missing option value", "5.1", {"Option " + a + " needs a value."},
                        {"Give the option its value."});
    }
  }
  return std::nullopt;
}

int missingOption(const std::string& option) {
  return printError(5, "Missing option", "5.2", {"The option " + option + " is required for this action."},
                    {"Add " + option + " and its value."});
}

int authRequired(const std::string& problem) {
  return printError(41, "Authentication required", "288.1", {problem}, {"Log in with --action Login first."});
}

int cmdLogin(const Args& args, Accounts& accounts) {
  auto user = OptionValue(args, "--bu");
  auto password = OptionValue(args, "--bp");
  auto rc = OptionValue(args, "--rc_path");
  if (!user) return missingOption("--bu");
  if (!password) return missingOption("--bp");
  if (!rc) return missingOption("--rc_path");
  if (!std::filesystem::exists(*rc)) {
    return printError(9, "File not found", "9.1", {"Cannot open the RC file " + *rc + "."},
                      {"Check the RC file path."});
  }
  const std::string url = gatewayOf(*rc) + "/auth/login";
  auto it = accounts.find(*user);
  if (it == accounts.end() || !passwordMatches(it->second, *password)) {
    return backendError("Login failed", url, 401, "Unauthorized", "invalid username or password",
                        "Check the backend user name and password.");
  }
  int64_t lifetime = 900;
  if (auto v = ScenarioValue("token-lifetime")) lifetime = std::atoll(v->c_str());
  if (auto err = tr::StoreToken(makeAccessToken(*user, it->second.role, lifetime), randomText(32), lifetime)) {
    return printError(42, "Cannot store token", "288.5", {err->message}, {"Check the user's data folder."});
  }
  Out("Login successful.\nUser: " + *user + "\nRole: " + it->second.role + "\n");
  return 0;
}

int cmdLogout() {
  if (auto path = tr::TokenFilePath()) std::filesystem::remove(*path);
  Out("Logout successful.\n");
  return 0;
}

int cmdChangePassword(const Args& args, Accounts& accounts) {
  auto oldPw = OptionValue(args, "--old_password");
  auto newPw = OptionValue(args, "--new_password");
  if (!oldPw) return missingOption("--old_password");
  if (!newPw) return missingOption("--new_password");
  Caller caller = currentCaller();
  if (!caller.problem.empty()) return authRequired(caller.problem);
  auto it = accounts.find(caller.user);
  if (it == accounts.end() || !passwordMatches(it->second, *oldPw)) {
    return backendError("Change password failed", gatewayOf("") + "/auth/change-password", 401, "Unauthorized",
                        "old password is incorrect", "Enter the current password.");
  }
  it->second.passwordHash = hashPassword(*newPw);
  if (!saveAccounts(accounts)) return printError(42, "Cannot save accounts", "288.6", {kUsersFile}, {});
  if (auto path = tr::TokenFilePath()) std::filesystem::remove(*path);
  Out("Password changed successfully. Please login again.\n");
  return 0;
}

// The admin checks of list, register and delete. Returns an exit code when the
// caller may not go on.
std::optional<int> requireAdmin(const Accounts& accounts, const std::string& action, bool tokenProblemIsOutput) {
  Caller caller = currentCaller();
  if (!caller.problem.empty()) {
    if (tokenProblemIsOutput) {
      Out(caller.problem + "\n");
      return 0;
    }
    return authRequired(caller.problem);
  }
  auto it = accounts.find(caller.user);
  if (it == accounts.end() || it->second.role != "admin") {
    return backendError(action + " failed", gatewayOf("") + "/admin/users", 403, "Forbidden", "admin role required",
                        "Log in with an administrator account.");
  }
  return std::nullopt;
}

int cmdListUsers(const Accounts& accounts) {
  if (auto stop = requireAdmin(accounts, "List users", true)) return *stop;
  char line[256];
  std::snprintf(line, sizeof line, "%-24s %-32s %s\n", "Username", "Email", "Role");
  Out(line);
  Out(std::string(66, '-') + "\n");
  for (const auto& [name, a] : accounts) {
    std::snprintf(line, sizeof line, "%-24s %-32s %s\n", name.c_str(), a.email.c_str(), a.role.c_str());
    Out(line);
  }
  Out("Total: " + std::to_string(accounts.size()) + " user(s)\n");
  return 0;
}

int cmdRegister(const Args& args, Accounts& accounts) {
  auto user = OptionValue(args, "--bu");
  auto password = OptionValue(args, "--bp");
  auto email = OptionValue(args, "--email");
  auto role = OptionValue(args, "--role");
  if (!user) return missingOption("--bu");
  if (!password) return missingOption("--bp");
  if (!email) return missingOption("--email");
  if (!role) return missingOption("--role");
  if (auto stop = requireAdmin(accounts, "Register", false)) return *stop;
  if (*role != "user" && *role != "admin") {
    return printError(3, "Invalid option value", "3.4", {"Unknown role \"" + *role + "\" for --role."},
                      {"Use user or admin."});
  }
  if (accounts.count(*user)) {
    return backendError("Register failed", gatewayOf("") + "/admin/users", 409, "Conflict", "user already exists",
                        "Choose another user name.");
  }
  accounts[*user] = Account{*email, *role, hashPassword(*password)};
  if (!saveAccounts(accounts)) return printError(42, "Cannot save accounts", "288.6", {kUsersFile}, {});
  Out("User " + *user + " registered successfully.\n");
  return 0;
}

int cmdDeleteUser(const Args& args, Accounts& accounts) {
  auto target = OptionValue(args, "--target_username");
  if (!target) return missingOption("--target_username");
  if (auto stop = requireAdmin(accounts, "Delete user", false)) return *stop;
  if (!accounts.erase(*target)) {
    return backendError("Delete user failed", gatewayOf("") + "/admin/users", 404, "Not Found", "user not found",
                        "Check the user name.");
  }
  if (!saveAccounts(accounts)) return printError(42, "Cannot save accounts", "288.6", {kUsersFile}, {});
  Out("User " + *target + " deleted successfully.\n");
  return 0;
}

// Seeds an account without a login (tests and the demo set-up); not a tool action.
int cmdSimAddUser(const Args& args, Accounts& accounts) {
  auto user = OptionValue(args, "--bu");
  auto password = OptionValue(args, "--bp");
  if (!user || !password) return missingOption(!user ? "--bu" : "--bp");
  std::string role = OptionValue(args, "--role").value_or("user");
  accounts[*user] = Account{OptionValue(args, "--email").value_or(*user + "@example.test"), role, hashPassword(*password)};
  if (!saveAccounts(accounts)) return printError(42, "Cannot save accounts", "288.6", {kUsersFile}, {});
  Out("User " + *user + " added to " + kUsersFile + ".\n");
  return 0;
}

// The claims of a bearer token the simulator issued; absent when it is not one.
std::optional<json> claimsOf(const std::string& token) {
  auto first = token.find('.');
  if (first == std::string::npos) return std::nullopt;
  auto second = token.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  auto payload = tr::DecodeBase64URL(token.substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  auto claims = json::parse(*payload, nullptr, false);
  if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string()) return std::nullopt;
  return claims;
}

}  // namespace

// "SimGateway": the backend gateway's token refresh on 127.0.0.1, for the demo
// workspace (the gateway is not part of the tool; this command exists only in
// the simulator). Answers "POST /auth/refresh" with a new token for the bearer's
// user, or with the status named by "gateway-status=<code>".
int CmdSimGateway(const Args& args) {
  if (sodium_init() < 0) return 1;
  httplib::Server server;
  server.Post("/auth/refresh", [](const httplib::Request& req, httplib::Response& res) {
    if (auto forced = ScenarioValue("gateway-status")) {
      res.status = std::atoi(forced->c_str());
      res.set_content(json{{"error", "scripted answer"}}.dump(), "application/json");
      return;
    }
    const std::string auth = req.get_header_value("Authorization");
    auto claims = auth.rfind("Bearer ", 0) == 0 ? claimsOf(auth.substr(7)) : std::nullopt;
    if (!claims) {
      res.status = 401;
      res.set_content(json{{"error", "invalid token"}}.dump(), "application/json");
      return;
    }
    int64_t lifetime = 900;
    if (auto v = ScenarioValue("token-lifetime")) lifetime = std::atoll(v->c_str());
    std::string role = claims->value("role", "user");
    json answer = {{"access_token", makeAccessToken((*claims)["sub"].get<std::string>(), role, lifetime)},
                   {"refresh_token", randomText(32)},
                   {"expires_in", lifetime}};
    res.set_content(answer.dump(), "application/json");
  });
  int port = 0;
  if (auto p = OptionValue(args, "--port")) port = std::atoi(p->c_str());
  if (port > 0) {
    if (!server.bind_to_port("127.0.0.1", port)) port = -1;
  } else {
    port = server.bind_to_any_port("127.0.0.1");
  }
  if (port <= 0) {
    return printError(20, "Cannot listen", "288.7", {"The gateway cannot listen on 127.0.0.1."},
                      {"Choose another --port."});
  }
  Out("Gateway listening on http://127.0.0.1:" + std::to_string(port) + "\n");
  server.listen_after_bind();
  return 0;
}

int CmdUserManagement(const Args& args) {
  if (sodium_init() < 0) return printError(1, "Initialisation failed", "1.1", {"libsodium"}, {});
  // A bare error line without the banner: what a broken backend proxy answers.
  if (ScenarioHas("user-list-error") && OptionValue(args, "--action") == std::optional<std::string>("list_users")) {
    Out("Error: the backend answered with an unexpected user list.\n");
    return 0;
  }
  PrintBanner();
  if (auto bad = checkOptions(args)) return *bad;
  auto action = OptionValue(args, "--action");
  if (!action) return missingOption("--action");
  if (ScenarioHas("user-backend-error") && *action != "sim_add_user") {
    return backendError("Backend request failed", gatewayOf(OptionValue(args, "--rc_path").value_or("")) + "/auth",
                        500, "Internal Server Error", "backend database unavailable",
                        "Retry later or contact the backend administrator.");
  }
  auto accounts = loadAccounts();
  if (!accounts) {
    return printError(42, "Cannot read accounts", "288.6", {std::string(kUsersFile) + " is not valid."}, {});
  }
  if (*action == "Login") return cmdLogin(args, *accounts);
  if (*action == "Logout") return cmdLogout();
  if (*action == "change_password") return cmdChangePassword(args, *accounts);
  if (*action == "list_users") return cmdListUsers(*accounts);
  if (*action == "Register") return cmdRegister(args, *accounts);
  if (*action == "delete_user") return cmdDeleteUser(args, *accounts);
  if (*action == "sim_add_user") return cmdSimAddUser(args, *accounts);
  return printError(3, "Invalid option value", "3.4", {"Unknown action \"" + *action + "\" for --action."},
                    {"Use Login, Logout, change_password, list_users, Register or delete_user."});
}

}  // namespace sim
