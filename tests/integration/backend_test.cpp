// Backend login and user administration through the facade, against the
// simulator in a temporary workspace, with the token file in a private APPDATA
// folder and a scripted loopback gateway for token refreshes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/backend/backend.h"
#include "desktop/host/operation_table.h"
#include "internal/infra/cmdexec/runner.h"
#include "internal/infra/tokenrefresh/token_file.h"
#include "tests/integration/workspace.h"
#include "tests/support/test_gateway.h"

namespace orvik {
namespace {

using guiapp::App;
using testing::GatewayReply;
using testing::TestGateway;
using testkit::Workspace;
using namespace std::chrono_literals;

const std::string kAdminPassword = "Adm1n pass";  // a blank inside stays one argument
const std::string kOperatorPassword = "op-secret";

std::string rcXml(const std::string& gateway) {
  return "<OrvikServiceConfig xmlns=\"urn:orvik\"><CommandCfg><UpdateCommon><RepositorySourceId>1"
         "</RepositorySourceId></UpdateCommon></CommandCfg><RepositoryCfg><Source><Option ID=\"1\" name=\"proxy\">"
         "<URL>" +
         gateway + "</URL></Option></Source></RepositoryCfg></OrvikServiceConfig>\n";
}

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("APPDATA")) savedAppData_ = old;
    ::setenv("APPDATA", ws_.Path("appdata").c_str(), 1);
    seed("admin", kAdminPassword, "admin");
    seed("operator", kOperatorPassword, "user");
    ws_.WriteFile("orviksvcrc.xml", rcXml(gw_.BaseURL() + "/"));
    rc_ = ws_.Path("orviksvcrc.xml").string();
    app_ = std::make_unique<App>();
  }
  void TearDown() override {
    app_.reset();  // stops a refresher before the gateway goes
    if (savedAppData_) {
      ::setenv("APPDATA", savedAppData_->c_str(), 1);
    } else {
      ::unsetenv("APPDATA");
    }
  }

  void seed(const std::string& user, const std::string& password, const std::string& role) {
    auto [out, result] = cmdexec::ExecRidorivoContext(
        nullptr, {"-c", "UserManagement", "--action", "sim_add_user", "--bu", user, "--bp", password, "--role", role});
    ASSERT_FALSE(result.has_value()) << out;
  }

  guiapp::LoginResponse login(const std::string& user, const std::string& password) {
    return app_->Login({user, password, rc_});
  }

  bool waitFor(const std::function<bool()>& cond) {
    for (int i = 0; i < 500; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return cond();
  }

  TestGateway gw_{std::make_unique<httplib::Server>()};
  Workspace ws_;
  std::optional<std::string> savedAppData_;
  std::string rc_;
  std::unique_ptr<App> app_;
};

TEST_F(BackendTest, AdminLogsInManagesUsersChangesPasswordAndLogsOut) {
  // A wrong password leaves the (empty) session as it was and shows the backend's reason.
  auto bad = login("admin", "wrong");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.message.rfind("Error:\n    invalid username or password", 0), 0u) << bad.message;
  ASSERT_FALSE(bad.errors.empty());
  EXPECT_EQ(bad.errors[0].httpStatus, "401");
  EXPECT_FALSE(app_->GetAuthState().loggedIn);

  // Logging in through the operation table, as the page does.
  auto answer = host::Operations().Call(
      *app_, "Login", nlohmann::json::array({{{"username", "admin"}, {"password", kAdminPassword}, {"rcFile", rc_}}}));
  EXPECT_EQ(answer.body, (nlohmann::json{{"result", {{"ok", true}, {"role", "admin"}, {"message", "Login successful."}}}}));
  auto state = host::Operations().Call(*app_, "GetAuthState", nlohmann::json::array()).body;
  EXPECT_EQ(state, (nlohmann::json{{"result",
                                    {{"loggedIn", true}, {"username", "admin"}, {"role", "admin"}, {"rcFile", rc_},
                                     {"isAdmin", true}}}}));
  EXPECT_EQ(ws_.Recorded().back(),
            (std::vector<std::string>{"-c", "UserManagement", "--action", "Login", "--bu", "admin", "--bp", "****",
                                      "--rc_path", rc_}));

  // The token file the tool wrote is private and not readable as text.
  auto tokenPath = ws_.Path("appdata/ridorivo/token.dpapi");
  struct stat st {};
  ASSERT_EQ(::stat(tokenPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto token = tokenrefresh::ReadToken();
  ASSERT_TRUE(token.ok()) << token.error().message;
  EXPECT_EQ(ws_.ReadFile("appdata/ridorivo/token.dpapi").find(token->AccessToken.substr(0, 16)), std::string::npos);

  auto users = app_->ListUsers();
  ASSERT_TRUE(users.ok) << users.error;
  EXPECT_EQ(users.users, (std::vector<guiapp::UserDTO>{{"admin", "admin@example.test", "admin"},
                                                       {"operator", "operator@example.test", "user"}}));

  EXPECT_EQ(app_->RegisterUser({"Jane Roe", "pw1", "", "jane@example.test", "user"}).error, "Passwords do not match.");
  EXPECT_EQ(app_->RegisterUser({"Jane Roe", "pw1", "pw1", " ", "user"}).error, "All fields are required.");
  auto runsBefore = ws_.Recorded().size();
  EXPECT_EQ(app_->RegisterUser({"-h", "pw1", "pw1", "x@y", "user"}).error, "User name must not start with \"-\".");
  EXPECT_EQ(app_->DeleteUser("--all").error, "User name must not start with \"-\".");
  EXPECT_EQ(ws_.Recorded().size(), runsBefore) << "refused values must not reach the tool";

  EXPECT_TRUE(app_->RegisterUser({"Jane Roe", "pw1", "pw1", "jane@example.test", "user"}).ok);
  auto again = app_->RegisterUser({"Jane Roe", "pw1", "pw1", "jane@example.test", "user"});
  EXPECT_FALSE(again.ok);
  EXPECT_NE(again.error.find("user already exists"), std::string::npos) << again.error;
  users = app_->ListUsers();
  ASSERT_EQ(users.users.size(), 3u);
  EXPECT_EQ(users.users[0].username, "Jane Roe");

  auto missing = app_->DeleteUser("nobody");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("user not found"), std::string::npos) << missing.error;
  EXPECT_TRUE(app_->DeleteUser("Jane Roe").ok);
  EXPECT_EQ(app_->ListUsers().users.size(), 2u);

  // A password change ends the session; the new password works.
  EXPECT_FALSE(app_->ChangePassword({"wrong", "n3w"}).ok);
  EXPECT_TRUE(app_->GetAuthState().loggedIn) << "a failed change keeps the session";
  EXPECT_TRUE(app_->ChangePassword({kAdminPassword, "n3w pass"}).ok);
  EXPECT_FALSE(app_->GetAuthState().loggedIn);
  EXPECT_FALSE(login("admin", kAdminPassword).ok);
  EXPECT_TRUE(login("admin", "n3w pass").ok);

  // Deleting the account one is signed in with signs out.
  ASSERT_TRUE(app_->RegisterUser({"Second Admin", "pw2", "pw2", "second@example.test", "admin"}).ok);
  ASSERT_TRUE(login("Second Admin", "pw2").ok);
  EXPECT_TRUE(app_->DeleteUser("Second Admin").ok);
  EXPECT_FALSE(app_->GetAuthState().loggedIn);
  EXPECT_EQ(ws_.Recorded().back(), (std::vector<std::string>{"-c", "UserManagement", "--action", "Logout"}));
  EXPECT_EQ(app_->ListUsers().error, "Please login first.");
  ASSERT_TRUE(login("admin", "n3w pass").ok);
  EXPECT_EQ(app_->ListUsers().users.size(), 2u);

  EXPECT_TRUE(app_->Logout().ok);
  EXPECT_FALSE(app_->GetAuthState().loggedIn);
  EXPECT_TRUE(app_->Logout().ok) << "logging out twice still runs the tool and succeeds";
  EXPECT_EQ(ws_.Recorded().back(), (std::vector<std::string>{"-c", "UserManagement", "--action", "Logout"}));

  // No password ever reached a recorded command line.
  for (const auto& run : ws_.Recorded()) {
    for (const auto& arg : run) {
      EXPECT_NE(arg, kAdminPassword);
      EXPECT_NE(arg, "n3w pass");
    }
  }
}

TEST_F(BackendTest, ValidationAndRoleChecksRunNoTool) {
  EXPECT_EQ(app_->ChangePassword({"a", "b"}).error, "Please login first.");
  EXPECT_EQ(app_->ListUsers().error, "Please login first.");
  EXPECT_EQ(app_->Login({" ", "pw", rc_}).message, "Username and password are required.");
  EXPECT_EQ(app_->Login({"admin", "pw", "  "}).message, "Please select RC file path first.");
  EXPECT_EQ(app_->Login({"admin", "pw", "missing.xml"}).message, "RC file does not exist: missing.xml");
  EXPECT_EQ(app_->Login({"-x", "pw", rc_}).message, "User name must not start with \"-\".");
  auto seeded = ws_.Recorded().size();

  ASSERT_TRUE(login("operator", kOperatorPassword).ok);
  EXPECT_FALSE(app_->GetAuthState().isAdmin);
  EXPECT_EQ(app_->ListUsers().error, "Admin role required to list users.");
  EXPECT_EQ(app_->RegisterUser({"x", "p", "p", "x@y", "user"}).error, "Admin login required.");
  EXPECT_EQ(app_->DeleteUser("admin").error, "Admin login required.");
  EXPECT_EQ(app_->ChangePassword({" ", "new"}).error, "Password fields cannot be empty.");
  EXPECT_EQ(ws_.Recorded().size(), seeded + 1) << "only the login ran the tool";
}

TEST_F(BackendTest, BackendFailuresAndExpiredTokensReachTheUser) {
  ASSERT_TRUE(login("admin", kAdminPassword).ok);

  ws_.SetScenario("user-token-expired");
  auto expired = app_->ListUsers();
  EXPECT_FALSE(expired.ok);
  EXPECT_EQ(expired.error, "token expired");

  ws_.SetScenario("user-list-error");
  EXPECT_EQ(app_->ListUsers().error, "operation failed");

  ws_.SetScenario("user-backend-error");
  auto failed = app_->Login({"admin", kAdminPassword, rc_});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.message,
            "Error:\n    backend database unavailable\nInstruction:\n    Retry later or contact the backend "
            "administrator.");
  ASSERT_EQ(failed.errors.size(), 1u);
  EXPECT_EQ(failed.errors[0].httpStatus, "500");
  EXPECT_EQ(failed.errors[0].message, "backend database unavailable");
  EXPECT_TRUE(app_->GetAuthState().loggedIn) << "a failed login keeps the existing session";
  auto list = app_->ListUsers();
  EXPECT_EQ(list.error.rfind("Error:\n    backend database unavailable", 0), 0u) << list.error;
  auto logout = app_->Logout();
  EXPECT_FALSE(logout.ok);
  EXPECT_TRUE(app_->GetAuthState().loggedIn) << "a failed logout keeps the session";
}

TEST_F(BackendTest, SessionGateChecksGatewayAndTokenAndRunsTheRefresher) {
  EXPECT_TRUE(app_->EnsureBackendSession(rc_).ok) << "nobody logged in: nothing to check";

  ASSERT_TRUE(login("admin", kAdminPassword).ok);
  // The same gateway spelled with more trailing slashes is the same server.
  ws_.WriteFile("same.xml", rcXml(gw_.BaseURL() + "///"));
  gw_.Script({{200, R"({"access_token":"refreshed.by.loop","expires_in":900})"}});
  auto passed = app_->EnsureBackendSession(ws_.Path("same.xml").string());
  EXPECT_TRUE(passed.ok) << passed.error;
  EXPECT_TRUE(app_->backend().refresher.IsRunning());
  // The loop refreshes at once against the session's gateway.
  ASSERT_TRUE(waitFor([&] { return !gw_.Requests().empty(); }));
  EXPECT_EQ(gw_.Requests()[0].authorization.rfind("Bearer ", 0), 0u);
  EXPECT_TRUE(waitFor([] {
    auto t = tokenrefresh::ReadToken();
    return t && t->AccessToken == "refreshed.by.loop";
  }));

  // Another gateway in the operation's RC file ends the session and the refresher.
  ws_.WriteFile("other.xml", rcXml("https://other-gateway.invalid"));
  auto moved = app_->EnsureBackendSession(ws_.Path("other.xml").string());
  EXPECT_FALSE(moved.ok);
  EXPECT_EQ(moved.error, guiapp::kGatewayChangedMessage);
  EXPECT_EQ(moved.targetTab, "Backend Access");
  ASSERT_EQ(moved.errors.size(), 1u);
  EXPECT_EQ(moved.errors[0].severity, "error");
  EXPECT_FALSE(app_->GetAuthState().loggedIn);
  EXPECT_FALSE(app_->backend().refresher.IsRunning());
}

TEST_F(BackendTest, SessionGateRefreshesAnExpiredTokenOnce) {
  ws_.SetScenario("token-lifetime=-10");
  ASSERT_TRUE(login("admin", kAdminPassword).ok);
  gw_.Script({{401, "{}"}});
  auto rejected = app_->EnsureBackendSession("");
  EXPECT_FALSE(rejected.ok);
  EXPECT_EQ(rejected.error, guiapp::kSessionExpiredMessage);
  EXPECT_EQ(rejected.targetTab, "Backend Access");
  EXPECT_FALSE(app_->GetAuthState().loggedIn);
  EXPECT_EQ(gw_.Requests().size(), 1u);

  ASSERT_TRUE(login("admin", kAdminPassword).ok);
  gw_.Script({{200, R"({"access_token":"fresh.after.gate","expires_in":900})"}});
  auto renewed = app_->EnsureBackendSession("");
  EXPECT_TRUE(renewed.ok) << renewed.error;
  EXPECT_TRUE(app_->GetAuthState().loggedIn);
  auto t = tokenrefresh::ReadToken();
  ASSERT_TRUE(t.ok());
  EXPECT_FALSE(t->IsExpired());
  EXPECT_TRUE(app_->backend().refresher.IsRunning());
  EXPECT_TRUE(app_->Logout().ok);
  EXPECT_FALSE(app_->backend().refresher.IsRunning());
}

TEST_F(BackendTest, LoginToAnotherGatewayStopsTheOldRefresher) {
  ASSERT_TRUE(login("admin", kAdminPassword).ok);
  gw_.Script({{200, R"({"access_token":"a.b.c","expires_in":900})"}});
  ASSERT_TRUE(app_->EnsureBackendSession("").ok);
  ASSERT_TRUE(app_->backend().refresher.IsRunning());
  ws_.WriteFile("other.xml", rcXml("http://127.0.0.1:9"));
  ASSERT_TRUE(app_->Login({"admin", kAdminPassword, ws_.Path("other.xml").string()}).ok);
  EXPECT_FALSE(app_->backend().refresher.IsRunning());
  // The same gateway again keeps a running refresher.
  ASSERT_TRUE(login("admin", kAdminPassword).ok);
  ASSERT_TRUE(app_->EnsureBackendSession("").ok);
  ASSERT_TRUE(login("admin", kAdminPassword).ok);
  EXPECT_TRUE(app_->backend().refresher.IsRunning());
}

TEST_F(BackendTest, RepositoryModeOfTheRcFile) {
  EXPECT_TRUE(app_->IsRepoSourceProxy(rc_));
  auto mode = app_->GetRepoMode(rc_);
  ASSERT_TRUE(mode.ok());
  EXPECT_EQ(*mode, "OnPrem");
  auto answer = host::Operations().Call(*app_, "GetRepoMode", nlohmann::json::array({""})).body;
  EXPECT_EQ(answer, (nlohmann::json{{"error", "RC path is required"}}));
}

}  // namespace
}  // namespace orvik
