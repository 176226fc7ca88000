#include "desktop/guiapp/failure.h"

#include <gtest/gtest.h>

#include "desktop/guiapp/app.h"

namespace orvik::guiapp {

void PrintTo(const OperationError& e, std::ostream* os) { *os << nlohmann::json(e).dump(); }

namespace {

using cmdexec::CommandResult;
using cmdexec::ErrorInfo;

TEST(FormatCommandResult, CodesDescriptionsAndMessages) {
  EXPECT_EQ(formatCommandResult(std::nullopt).text, "");
  CommandResult empty{"Action Selection", {}};
  auto f = formatCommandResult(empty);
  EXPECT_EQ(f.targetTab, "Action Selection");
  EXPECT_EQ(f.text, "");

  CommandResult r{"Interface Selection",
                  {{"12", "Cannot connect", "100.2", "Refused", "", "error"},
                   {"", "", "200.5", "Already ends\n", "", "error"},
                   {"", "", "", "message only", "", "error"}}};
  f = formatCommandResult(r);
  EXPECT_EQ(f.targetTab, "Interface Selection");
  EXPECT_EQ(f.text, "[100.2] Cannot connect\nRefused\n[200.5] \nAlready ends\nmessage only");
  CommandResult echoed{"", {{"1", "", "", "Executed command: ./ridorivo -c X --op secret", "", "error"}}};
  EXPECT_EQ(formatCommandResult(echoed).text, "Executed command: ./ridorivo -c X --op ****");
}

TEST(FailureFromCommandResult, OneCardPerErrorInOrder) {
  CommandResult r{"Action Selection",
                  {{"12", "Cannot connect", "100.2", "Refused", "Check cable", "error"},
                   {"", "", "200.5", "Sub-step failed", "", "error"}}};
  Failure f = failureFromCommandResult(r);
  EXPECT_EQ(f.targetTab, "Action Selection");
  ASSERT_EQ(f.cards.size(), 2u);
  EXPECT_EQ(f.cards[0], (OperationError{"12", "100.2", "Cannot connect", "Refused", "Check cable", "error", "", ""}));
  EXPECT_EQ(f.cards[1], (OperationError{"", "200.5", "", "Sub-step failed", "", "error", "", ""}));
  EXPECT_TRUE(failureFromCommandResult(std::nullopt).cards.empty());
}

TEST(MapErrorInfo, Cases) {
  struct Case {
    const char* name;
    ErrorInfo in;
    OperationError want;
  };
  const Case cases[] = {
      {"application-made error shows its description as the message",
       {"GUI", "Command failed", "GUI", "", "", ""},
       {"GUI", "", "", "Command failed", "", "error", "", ""}},
      {"the GUI-level description is dropped",
       {"GUI", " Error at GUI level ", "GUI", "Failed to read log", "", "error"},
       {"GUI", "", "", "Failed to read log", "", "error", "", ""}},
      {"message that repeats the description is emptied",
       {"5", "Login failed", "288.1", "login failed", "", "error"},
       {"5", "288.1", "Login failed", "", "", "error", "", ""}},
      {"description prefix is stripped",
       {"5", "Login failed", "288.1", "Login failed: bad password", "", "error"},
       {"5", "288.1", "Login failed", "bad password", "", "error", "", ""}},
      {"upper-case warning with a trailing blank", {" 254 ", "", "532.1", "", " later ", "WARNING "},
       {"254", "532.1", "", "", "later", "warning", "", ""}},
      {"empty severity is an error", {"1", "", "", "x", "", ""}, {"1", "", "", "x", "", "error", "", ""}},
      {"info is not kept at this stage", {"1", "", "", "x", "", "info"}, {"1", "", "", "x", "", "error", "", ""}},
      {"an echoed command line is redacted", {"1", "", "", "Executed command: ./ridorivo -c X -p pw", "", ""},
       {"1", "", "", "Executed command: ./ridorivo -c X -p ****", "", "error", "", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapErrorInfo(c.in.ExitCode, c.in.Description, c.in.ProgramErrorCode, c.in.ErrorMessage,
                           c.in.Instruction, c.in.Severity),
              c.want)
        << c.name;
  }
}

TEST(NormalizeErrorMessageForCard, Cases) {
  struct Case {
    const char* name;
    const char* message;
    const char* description;
    CardMessage want;
  };
  const Case cases[] = {
      {"chatter, HTTP line and JSON body",
       "Url: https://gw.example/api/token\nFailed to send http request.\nHTTP code: 401 ( Unauthorized )\n"
       "{\"error\": \"Token expired\", \"code\": 7}",
       "", {"Token expired", "401", "Unauthorized"}},
      {"later HTTP line wins", "HTTP code: 500 (Server Error)\nbad\nHTTP code: 404 (Not Found)", "",
       {"bad", "404", "Not Found"}},
      {"JSON falls back to message then description", "{\"message\": \" \", \"description\": \"Nope\"}", "",
       {"Nope", "", ""}},
      {"JSON line that does not parse is ignored", "{not json}\nplain", "", {"plain", "", ""}},
      {"quoted error inside text", "request failed: body={\"error\":\"Bad \\\"id\\\"\\n x\"} more", "",
       {"Bad \"id\"\n x", "", ""}},
      {"quoted error that cannot be decoded is taken raw", "{\"error\":\"bad \\q escape\" , x", "",
       {"bad \\q escape", "", ""}},
      {"noise lines dropped", "sed: /lib/libselinux.so.1: no version information available\nReal problem", "",
       {"Real problem", "", ""}},
      {"banner lines dropped", "Orvik Service (for Linux) v3\nCopyright(C) 2024 Maker\nDisk busy", "",
       {"Disk busy", "", ""}},
      {"repeated lines collapse", "same\nsame\nother\nsame", "", {"same other same", "", ""}},
      {"only the description", "Login failed\n", "Login failed", {"", "", ""}},
      {"nothing collected keeps the whole message", "HTTP code: 503 (Busy)\nUrl: x", "",
       {"HTTP code: 503 (Busy) Url: x", "503", "Busy"}},
      {"description prefix with separators", "Upload failed -. disk full", "upload FAILED", {"disk full", "", ""}},
      {"blank message", "  \n ", "x", {"", "", ""}},
  };
  for (const auto& c : cases) {
    CardMessage got = normalizeErrorMessageForCard(c.message, c.description);
    EXPECT_EQ(got.message, c.want.message) << c.name;
    EXPECT_EQ(got.httpStatus, c.want.httpStatus) << c.name;
    EXPECT_EQ(got.httpReason, c.want.httpReason) << c.name;
  }
}

TEST(StripDescriptionPrefix, Cases) {
  EXPECT_EQ(stripDescriptionPrefix("Login failed: bad password", "Login failed"), "bad password");
  EXPECT_EQ(stripDescriptionPrefix(" LOGIN FAILED ", "login failed"), "");
  EXPECT_EQ(stripDescriptionPrefix("Other text", "Login failed"), "Other text");
  EXPECT_EQ(stripDescriptionPrefix("text", ""), "text");
  EXPECT_EQ(stripDescriptionPrefix("Login failed...", "Login failed"), "");
}

TEST(ExtractJSONErrorText, Cases) {
  EXPECT_EQ(extractJSONErrorText(R"({"error":" e ","message":"m"})"), "e");
  EXPECT_EQ(extractJSONErrorText(R"({"error":5,"message":"m"})"), "m");
  EXPECT_EQ(extractJSONErrorText(R"(["error"])"), "");
  EXPECT_EQ(extractJSONErrorText("{broken"), "");
}

TEST(ActionFailure, BackendErrorBodyWins) {
  CommandResult r{"", {{"3", "Register failed", "288.2", "HTTP code: 409 (Conflict)\n{\"error\":\"from message\"}",
                        "Choose   another\n  name", "error"}}};
  ActionResponse a = actionFailure(r, "noise\n{\"error\": \"User already exists\"}\n");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "Error:\n    User already exists\nInstruction:\n    Choose another name");
  ASSERT_EQ(a.errors.size(), 1u);
  EXPECT_EQ(a.errors[0].message, "from message");
  EXPECT_EQ(a.errors[0].httpStatus, "409");

  // Without a body in the console, the error message's body is used.
  auto text = consoleTextFor288_2(r, "no body here");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "Error:\n    from message\nInstruction:\n    Choose another name");
}

TEST(ActionFailure, WithoutBackendBodyCombinesTextAndConsole) {
  CommandResult r{"", {{"3", "Login failed", "288.1", "bad password", "", "error"}}};
  EXPECT_FALSE(consoleTextFor288_2(r, "{\"error\":\"x\"}").has_value());
  ActionResponse a = actionFailure(r, "tool said this");
  EXPECT_EQ(a.error, "[288.1] Login failed\nbad password\ntool said this");

  CommandResult noBody{"", {{"3", "", "288.2", "plain", "", "error"}}};
  EXPECT_FALSE(consoleTextFor288_2(noBody, "plain").has_value());
}

TEST(CliErrorText, Cases) {
  EXPECT_EQ(cliErrorText("  ", " out "), "out");
  EXPECT_EQ(cliErrorText(" fmt ", ""), "fmt");
  EXPECT_EQ(cliErrorText("fmt", "before fmt after"), "before fmt after");
  EXPECT_EQ(cliErrorText("fmt", "other"), "fmt\nother");
  EXPECT_EQ(cliErrorText("fmt", "Executed command: x --bp pw\n"), "fmt\nExecuted command: x --bp ****");
}

TEST(ActionFailureMsg, Cases) {
  ActionResponse a = actionFailureMsg("  Password is required. ");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "  Password is required. ");
  ASSERT_EQ(a.errors.size(), 1u);
  EXPECT_EQ(a.errors[0], (OperationError{"", "", "", "Password is required.", "", "error", "", ""}));
  EXPECT_TRUE(actionFailureMsg("   ").errors.empty());
}

TEST(ReconcileCardErrors, Cases) {
  const OperationError first{"1", "", "", "first", "", "error", "", ""};
  const OperationError second{"2", "", "", "second", "", "error", "", ""};
  const OperationError logCard{"GUI", "", "", "Please check log file: /x.log", "", "error", "", ""};
  const OperationError info{"97", "", "", "will reboot", "", "info", "", ""};
  const TargetOutcome failing{"10.0.0.5", "error", "timeout", "", nullptr};
  const TargetOutcome quiet{"10.0.0.5", "error", "  ", "", nullptr};
  const TargetOutcome fine{"10.0.0.6", "success", "done", "", nullptr};

  struct Case {
    const char* name;
    std::vector<OperationError> cards;
    std::vector<TargetOutcome> targets;
    std::vector<OperationError> want;
  };
  const Case cases[] = {
      {"no cards", {}, {failing}, {}},
      {"no target says anything", {first, second}, {quiet, fine}, {first, second}},
      {"only the first card remains", {first, second}, {failing}, {first}},
      {"the log card remains", {first, logCard, second}, {failing}, {logCard}},
      {"a single card stays", {second}, {failing}, {second}},
      {"info cards keep all", {first, info}, {failing}, {first, info}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reconcileCardErrors(c.cards, c.targets), c.want) << c.name;
  }
}

TEST(PreviewCommand, JoinsAndQuotesOnlyEmptyArguments) {
  EXPECT_EQ(PreviewCommand({"-c", "LocalUpdate", "", "--rc_path", "a b"}), "-c LocalUpdate \"\" --rc_path a b");
  EXPECT_EQ(PreviewCommand({}), "");
}

TEST(RedactArgs, MasksEachSecretElementWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"password with blanks stays one masked element",
       {"-c", "RemoteUpdate", "-u", "admin", "-p", "pass word", "-i", "10.0.0.1"},
       {"-c", "RemoteUpdate", "-u", "admin", "-p", "****", "-i", "10.0.0.1"}},
      {"every secret option",
       {"--op", "a", "--bp", "b", "-P", "c", "--old_password", "d", "--new_password", "e"},
       {"--op", "****", "--bp", "****", "-P", "****", "--old_password", "****", "--new_password", "****"}},
      {"value glued to the option", {"--bp=secret", "--new_password=x"}, {"--bp****", "--new_password****"}},
      {"a value that looks like an option is still masked", {"-p", "-p", "-u", "x"}, {"-p", "****", "-u", "x"}},
      {"option at the end", {"-c", "X", "-p"}, {"-c", "X", "-p"}},
      {"other options untouched", {"-u", "user", "--bu", "name"}, {"-u", "user", "--bu", "name"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactArgs(c.in), c.want) << c.name;
  }
  EXPECT_EQ(DisplayCommand({"-c", "UserManagement", "--bp", "a b", "--email", ""}),
            "-c UserManagement --bp **** --email \"\"");
}

TEST(RedactCommand, Cases) {
  struct Case {
    const char* name;
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"value after the option", "-c RemoteUpdate -p secret", "-c RemoteUpdate -p ****"},
      {"glued value", "--bp=secret", "--bp****"},
      {"option as the last word", "-c RemoteUpdate -p", "-c RemoteUpdate -p"},
      {"runs of white space collapse", "-c  X\t-u   u", "-c X -u u"},
      {"password with a blank leaks nothing", "-p pass word --bu x", "-p **** --bu x"},
      {"password holding \" -\" is masked up to the next option the tool knows", "-p s3cA -s3cB -i 1.2.3.4 --list",
       "-p **** -i 1.2.3.4 --list"},
      {"old and new passwords", "--old_password a --new_password b", "--old_password **** --new_password ****"},
      {"blank text unchanged", "   ", "   "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactCommand(c.in), c.want) << c.name;
  }
  App app;
  EXPECT_EQ(app.RedactCommand("-c X --op pw"), "-c X --op ****");
}

TEST(RedactExecutedCommandLines, OnlyCommandLinesChange) {
  std::string text =
      "start\r\n[INFO] Executed command: ridorivo -c RemoteUpdate -p my secret -i 1.2.3.4\r\n"
      "-p not a command line\nExecuted command: ridorivo -c LocalUpdate\nend";
  EXPECT_EQ(RedactExecutedCommandLines(text),
            "start\r\n[INFO] Executed command: ridorivo -c RemoteUpdate -p **** -i 1.2.3.4\r\n"
            "-p not a command line\nExecuted command: ridorivo -c LocalUpdate\nend");
  EXPECT_EQ(RedactExecutedCommandLines("Executed command: x --bp=pw"), "Executed command: x --bp****");
}

}  // namespace
}  // namespace orvik::guiapp
