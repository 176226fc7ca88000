// JSON shapes of the backend records and the session's own rules; the operations
// themselves run against the simulator in tests/integration/backend_test.cpp.
#include "desktop/guiapp/backend/backend.h"

#include <gtest/gtest.h>

namespace orvik::guiapp {
namespace {

TEST(BackendRecords, ResponsesOmitEmptyMembersButKeepOkAndIsAdmin) {
  struct Case {
    const char* name;
    json got;
    json want;
  };
  OperationError card;
  card.message = "m";
  card.severity = "error";
  const Case cases[] = {
      {"empty login answer", LoginResponse{}, json{{"ok", false}}},
      {"login answer", LoginResponse{true, "admin", "Login successful.", {}},
       json{{"ok", true}, {"role", "admin"}, {"message", "Login successful."}}},
      {"logged-out state", AuthStateResponse{}, json{{"loggedIn", false}, {"isAdmin", false}}},
      {"logged-in state", AuthStateResponse{true, "u", "user", "/rc.xml", false},
       json{{"loggedIn", true}, {"username", "u"}, {"role", "user"}, {"rcFile", "/rc.xml"}, {"isAdmin", false}}},
      {"empty user list", UsersResponse{true, {}, ""}, json{{"ok", true}}},
      {"user with empty e-mail keeps the key", UsersResponse{true, {{"a", "", "user"}}, ""},
       json{{"ok", true}, {"users", {{{"username", "a"}, {"email", ""}, {"role", "user"}}}}}},
      {"gate failure", SessionStatusResponse{false, "e", {card}, "Backend Access"},
       json{{"ok", false},
            {"error", "e"},
            {"errors", {{{"message", "m"}, {"severity", "error"}}}},
            {"targetTab", "Backend Access"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(BackendRecords, RequestsAreReadLeniently) {
  auto login = json{{"username", "u"}, {"password", 5}, {"extra", true}}.get<LoginRequest>();
  EXPECT_EQ(login.username, "u");
  EXPECT_EQ(login.password, "");
  EXPECT_EQ(login.rcFile, "");
  auto reg = json{{"username", "n"}, {"confirmPassword", "c"}, {"role", nullptr}}.get<RegisterUserRequest>();
  EXPECT_EQ(reg.username, "n");
  EXPECT_EQ(reg.confirmPassword, "c");
  EXPECT_EQ(reg.role, "");
  auto change = json::object().get<ChangePasswordRequest>();
  EXPECT_EQ(change.oldPassword, "");
}

TEST(AuthSessionRules, AdminIgnoresCaseAndWipeEmptiesEverything) {
  AuthSession s;
  for (const char* role : {"admin", "ADMIN", "Admin"}) {
    s.Role = role;
    EXPECT_TRUE(s.IsAdmin()) << role;
  }
  s.Role = "administrator";
  EXPECT_FALSE(s.IsAdmin());
  s = AuthSession{};
  s.LoggedIn = true;
  s.Username = "u";
  s.Password = "a password long enough to live on the heap";
  s.Role = "admin";
  s.RcFile = "/rc.xml";
  s.Wipe();
  EXPECT_FALSE(s.LoggedIn);
  EXPECT_TRUE(s.Username.empty() && s.Password.empty() && s.Role.empty() && s.RcFile.empty());
}

}  // namespace
}  // namespace orvik::guiapp
