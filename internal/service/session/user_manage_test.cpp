#include "internal/service/session/user_manage.h"

#include <gtest/gtest.h>

namespace orvik::session {
namespace {

using V = std::vector<std::string>;

TEST(UserManageCmd, VectorsOfEachOperation) {
  struct Case {
    const char* name;
    UserManageCommand cmd;
    V args;
  };
  UserManageCommand all;
  all.Action = "x";
  all.BackendUser = "u";
  all.BackendPassword = "p";
  all.OldPassword = "o";
  all.NewPassword = "n";
  all.Email = "e";
  all.Role = "r";
  all.RcPath = "c";
  all.TargetUser = "t";
  UserManageCommand emptyAction;
  const Case cases[] = {
      {"login", LoginCommand("John Doe", " pw ", "/rc.xml"),
       {"-c", "UserManagement", "--action", "Login", "--bu", "John Doe", "--bp", " pw ", "--rc_path", "/rc.xml"}},
      {"logout", LogoutCommand(), {"-c", "UserManagement", "--action", "Logout"}},
      {"change password", ChangePasswordCommand("old", "new"),
       {"-c", "UserManagement", "--action", "change_password", "--old_password", "old", "--new_password", "new"}},
      {"list", ListUsersCommand(), {"-c", "UserManagement", "--action", "list_users"}},
      {"register", RegisterUserCommand("bob", "pw", "bob@x", "user"),
       {"-c", "UserManagement", "--action", "Register", "--bu", "bob", "--bp", "pw", "--email", "bob@x", "--role",
        "user"}},
      {"delete", DeleteUserCommand("bob"),
       {"-c", "UserManagement", "--action", "delete_user", "--target_username", "bob"}},
      {"every option in the tool's order", all,
       {"-c", "UserManagement", "--action", "x", "--bu", "u", "--bp", "p", "--old_password", "o", "--new_password",
        "n", "--rc_path", "c", "--target_username", "t", "--email", "e", "--role", "r"}},
      {"empty action still present", emptyAction, {"-c", "UserManagement", "--action", ""}},
  };
  for (auto c : cases) {
    c.cmd.Args = {"stale"};
    CombineUserManageCmd(c.cmd);
    EXPECT_EQ(c.cmd.Args, c.args) << c.name;
  }
}

TEST(UserManageCmd, ValuesThatLookLikeOptionsAreRefused) {
  EXPECT_FALSE(CheckUserManageValues(LoginCommand("admin", "pw", "/rc.xml")));
  EXPECT_FALSE(CheckUserManageValues(RegisterUserCommand("a-b", "p-w", "x@y", "user")));
  struct Case {
    UserManageCommand cmd;
    std::string message;
  };
  const Case cases[] = {
      {LoginCommand("--rc_path", "pw", "/rc.xml"), "User name must not start with \"-\"."},
      {LoginCommand("admin", "-pw", "/rc.xml"), "Password must not start with \"-\"."},
      {LoginCommand("admin", "pw", "-rc.xml"), "RC file path must not start with \"-\"."},
      {ChangePasswordCommand("-o", "n"), "Old password must not start with \"-\"."},
      {ChangePasswordCommand("o", "-n"), "New password must not start with \"-\"."},
      {RegisterUserCommand("bob", "pw", "-e", "user"), "E-mail must not start with \"-\"."},
      {RegisterUserCommand("bob", "pw", "e@x", "--admin"), "Role must not start with \"-\"."},
      {DeleteUserCommand("-h"), "User name must not start with \"-\"."},
  };
  for (const auto& c : cases) {
    auto err = CheckUserManageValues(c.cmd);
    ASSERT_TRUE(err.has_value()) << c.message;
    EXPECT_EQ(err->message, c.message);
  }
}

TEST(LoginRole, FirstRoleLineInAnyCase) {
  struct Case {
    std::string output;
    std::string role;
  };
  const Case cases[] = {
      {"Login successful.\n   Role: Admin\n", "admin"},
      {"role:user", "user"},
      {"\tROLE:   Operator_2 extra\nrole: admin", "operator_2"},
      {"Your role: admin", ""},
      {"role:\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLoginRoleString(c.output), c.role) << c.output;
}

TEST(UserList, ParsesRowsAndSkipsBannerAndHeadings) {
  const std::string output =
      "Orvik Service (for Linux) v1.0.0 Build 20261201\n"
      "Copyright(C) 2026 Orvik Systems. All rights reserved.\n"
      "\n"
      "Username            Email                      Role\n"
      "-------------------------------------------------------\n"
      "admin               admin@example.test         admin\n"
      "  John Doe          john.doe@example.test      user  \r\n"
      "Jane Roe            jane@example.test          Admin\n"
      "no address here     nobody                     user\n"
      "ops                 ops@x                      admin\n";
  auto users = ParseUserListForGUI(output);
  ASSERT_TRUE(users.ok()) << users.error().message;
  EXPECT_EQ(*users, (std::vector<model::UserRecord>{{"admin", "admin@example.test", "admin"},
                                                    {"John Doe", "john.doe@example.test", "user"},
                                                    {"ops", "ops@x", "admin"}}));
  auto empty = ParseUserListForGUI("Orvik Service (for Linux)\nUsername Email Role\n");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(UserList, TokenAndErrorReports) {
  struct Case {
    std::string output;
    std::string error;
  };
  const Case cases[] = {
      {"admin a@b admin\nTOKEN Expired Or Invalid, please login again", "token expired"},
      {"Orvik Service\nNo valid token found.", "token expired"},
      {"Error: backend unreachable", "operation failed"},
      // "error" only counts when the banner is absent.
      {"Orvik Service (for Linux)\nerror-handling admin err@x user", ""},
  };
  for (const auto& c : cases) {
    auto r = ParseUserListForGUI(c.output);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.output;
    } else {
      ASSERT_FALSE(r.ok()) << c.output;
      EXPECT_EQ(r.error().message, c.error);
    }
  }
}

}  // namespace
}  // namespace orvik::session
