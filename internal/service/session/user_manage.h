#pragma once
// The tool's "UserManagement" command: argument vectors for login, logout,
// password change and user administration, and the parsing of its answers.

#include <string>
#include <vector>

#include "internal/infra/base/result.h"
#include "internal/model/user_record.h"

namespace orvik::session {

// One sub-action; an empty field leaves its option out.
struct UserManageCommand {
  std::string Action;
  std::string BackendUser;
  std::string BackendPassword;
  std::string OldPassword;
  std::string NewPassword;
  std::string Email;
  std::string Role;
  std::string RcPath;
  std::string TargetUser;
  std::vector<std::string> Args;  // the composed vector
};

// Replaces cmd.Args with "-c" "UserManagement" "--action" ACTION followed by the
// non-empty options in the tool's order: --bu, --bp, --old_password,
// --new_password, --rc_path, --target_username, --email, --role. Values are
// passed exactly as given.
void CombineUserManageCmd(UserManageCommand& cmd);

// Refuses values the tool could read as options of their own (a user name
// "-x" after "--bu"): the message names the field, e.g.
// "User name must not start with \"-\".".
MaybeError CheckUserManageValues(const UserManageCommand& cmd);

// The composed commands of the facade operations.
UserManageCommand LoginCommand(const std::string& user, const std::string& password, const std::string& rcPath);
UserManageCommand LogoutCommand();
UserManageCommand ChangePasswordCommand(const std::string& oldPassword, const std::string& newPassword);
UserManageCommand ListUsersCommand();
UserManageCommand RegisterUserCommand(const std::string& user, const std::string& password, const std::string& email,
                                      const std::string& role);
UserManageCommand DeleteUserCommand(const std::string& user);

// The lower-case role word of the first line reading "role: WORD" (after
// optional blanks, in any case); "" when there is none.
std::string ParseLoginRoleString(const std::string& output);

// The rows "NAME EMAIL user|admin" of the tool's user table, in order. Fails with
// "token expired" when the tool reports a missing or expired token, and with
// "operation failed" when the output mentions an error outside the banner.
Result<std::vector<model::UserRecord>> ParseUserListForGUI(const std::string& output);

}  // namespace orvik::session
