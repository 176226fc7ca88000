#include "internal/service/session/user_manage.h"

#include <re2/re2.h>

#include "internal/infra/base/strings.h"

namespace orvik::session {

void CombineUserManageCmd(UserManageCommand& cmd) {
  cmd.Args.clear();
  cmd.Args = {"-c", "UserManagement", "--action", cmd.Action};
  auto add = [&](const char* option, const std::string& value) {
    if (value.empty()) return;
    cmd.Args.push_back(option);
    cmd.Args.push_back(value);
  };
  add("--bu", cmd.BackendUser);
  add("--bp", cmd.BackendPassword);
  add("--old_password", cmd.OldPassword);
  add("--new_password", cmd.NewPassword);
  add("--rc_path", cmd.RcPath);
  add("--target_username", cmd.TargetUser);
  add("--email", cmd.Email);
  add("--role", cmd.Role);
}

MaybeError CheckUserManageValues(const UserManageCommand& cmd) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"User name", &cmd.BackendUser},        {"Password", &cmd.BackendPassword},
      {"Old password", &cmd.OldPassword},     {"New password", &cmd.NewPassword},
      {"RC file path", &cmd.RcPath},          {"User name", &cmd.TargetUser},
      {"E-mail", &cmd.Email},                 {"Role", &cmd.Role},
  };
  for (const auto& [label, value] : fields) {
    if (!value->empty() && value->front() == '-') return Error{std::string(label) + " must not start with \"-\"."};
  }
  return std::nullopt;
}

static UserManageCommand composed(UserManageCommand cmd) {
  CombineUserManageCmd(cmd);
  return cmd;
}

UserManageCommand LoginCommand(const std::string& user, const std::string& password, const std::string& rcPath) {
  UserManageCommand c;
  c.Action = "Login";
  c.BackendUser = user;
  c.BackendPassword = password;
  c.RcPath = rcPath;
  return composed(std::move(c));
}

UserManageCommand LogoutCommand() {
  UserManageCommand c;
  c.Action = "Logout";
  return composed(std::move(c));
}

UserManageCommand ChangePasswordCommand(const std::string& oldPassword, const std::string& newPassword) {
  UserManageCommand c;
  c.Action = "change_password";
  c.OldPassword = oldPassword;
  c.NewPassword = newPassword;
  return composed(std::move(c));
}

UserManageCommand ListUsersCommand() {
  UserManageCommand c;
  c.Action = "list_users";
  return composed(std::move(c));
}

UserManageCommand RegisterUserCommand(const std::string& user, const std::string& password, const std::string& email,
                                      const std::string& role) {
  UserManageCommand c;
  c.Action = "Register";
  c.BackendUser = user;
  c.BackendPassword = password;
  c.Email = email;
  c.Role = role;
  return composed(std::move(c));
}

UserManageCommand DeleteUserCommand(const std::string& user) {
  UserManageCommand c;
  c.Action = "delete_user";
  c.TargetUser = user;
  return composed(std::move(c));
}

std::string ParseLoginRoleString(const std::string& output) {
  static const RE2 kRole(R"((?m)^\s*role:\s*(\w+))");
  std::string role;
  if (RE2::PartialMatch(str::ToLower(output), kRole, &role)) return role;
  return "";
}

Result<std::vector<model::UserRecord>> ParseUserListForGUI(const std::string& output) {
  const std::string lower = str::ToLower(output);
  if (str::Contains(lower, "no valid token found") || str::Contains(lower, "token expired or invalid")) {
    return MakeError("token expired");
  }
  if (str::Contains(lower, "error") && !str::Contains(lower, "orvik service")) return MakeError("operation failed");

  static const RE2 kRow(R"(^(.*?)\s+(\S+@\S+)\s+(user|admin)$)");
  std::vector<model::UserRecord> users;
  for (const auto& raw : str::Split(output, "\n")) {
    std::string line = str::Trim(raw);
    if (line.empty()) continue;
    std::string lowerLine = str::ToLower(line);
    if (str::Contains(lowerLine, "orvik service") || str::Contains(lowerLine, "copyright")) continue;
    model::UserRecord u;
    if (!RE2::FullMatch(line, kRow, &u.Username, &u.Email, &u.Role)) continue;
    u.Username = str::Trim(u.Username);
    users.push_back(std::move(u));
  }
  return users;
}

}  // namespace orvik::session
