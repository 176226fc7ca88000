#pragma once
// Turns failed tool runs into what the page shows: a plain error text, error
// cards with clean one-sentence messages, the workflow step to return to, and
// command lines with their secrets masked.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/guiapp/records.h"
#include "internal/infra/cmdexec/error_info.h"

namespace orvik::guiapp {

// ---- plain text and cards of a failed run ----

struct FormattedResult {
  std::string targetTab;
  std::string text;
};
// "[code] description" and message lines of every error, trimmed; empty for an
// absent result.
FormattedResult formatCommandResult(const cmdexec::OptResult& result);

struct Failure {
  std::string targetTab;
  std::string text;
  std::vector<OperationError> cards;  // one card for the text when no error maps to a card
};
Failure failureFromCommandResult(const cmdexec::OptResult& result);

// Failure of an account action: `ok` false, the error text the user reads (a
// backend error body when there is one, else the formatted text and the console
// output) and the cards.
ActionResponse actionFailure(const cmdexec::OptResult& result, const std::string& consoleOutput);
// Failure with only a message: the message as error text and one card (none when blank).
ActionResponse actionFailureMsg(const std::string& message);

// The backend's error body of a 288.2 error, formatted for the user; absent when
// the result holds no such error or no body text can be found.
std::optional<std::string> consoleTextFor288_2(const cmdexec::OptResult& result,
                                               const std::string& consoleOutput);
// Combines the formatted error text with the console output without repeating it.
std::string cliErrorText(const std::string& formatted, const std::string& consoleOutput);

// The decoded value of the first "error": "..." member in `text`, trimmed; empty if none.
std::string extractQuotedJSONError(const std::string& text);
// The first non-blank string member "error", "message" or "description" of a JSON
// object line; empty when the line is not such an object.
std::string extractJSONErrorText(const std::string& line);

// ---- cards ----

std::vector<OperationError> operationErrorsFromDetail(const std::vector<cmdexec::ErrorInfo>& details);
OperationError mapErrorInfo(const std::string& exitCode, const std::string& description,
                            const std::string& programErrorCode, const std::string& errorMessage,
                            const std::string& instruction, const std::string& severity);

struct CardMessage {
  std::string message;
  std::string httpStatus;
  std::string httpReason;
};
// Drops noise, HTTP client chatter and repeated descriptions from a tool message,
// prefers a JSON error body, and picks up the "HTTP code: N (reason)" line.
CardMessage normalizeErrorMessageForCard(const std::string& message, const std::string& description);
// "warning" for a warning in any case, else "error".
std::string normalizeSeverity(const std::string& severity);
// The message without a leading repeat of the description (empty when it is only that).
std::string stripDescriptionPrefix(const std::string& message, const std::string& description);
// Drops cards that repeat what the target cards already say.
std::vector<OperationError> reconcileCardErrors(const std::vector<OperationError>& cards,
                                                const std::vector<TargetOutcome>& targets);

// ---- command lines for display ----

// The arguments joined with single blanks; an empty argument is written as "".
// Callers pass redacted arguments (see DisplayCommand).
std::string PreviewCommand(const std::vector<std::string>& args);
// Masks secret values element by element: the element after "-p", "--op", "--bp",
// "-P", "--old_password" or "--new_password" becomes "****", and an element that
// glues a value to such an option ("--bp=x") becomes the option and "****".
std::vector<std::string> RedactArgs(const std::vector<std::string>& args);
// The command line shown to the user: PreviewCommand(RedactArgs(args)).
std::string DisplayCommand(const std::vector<std::string>& args);
// Masks secrets in a command line that exists only as text. A password that holds
// blanks cannot be told from the words after it, so the words that follow a masked
// value up to the next option the tool knows (cmdexec::IsToolOption) are masked
// too, also those that start with "-".
std::string RedactCommand(const std::string& text);
// How a word of a command text stands to the secret options ("-p", "--op",
// "--bp", "-P", "--old_password", "--new_password", tried in this order): it
// names one (its value follows), it starts with one (a value glued to it:
// shown as the option and "****"), or neither.
struct SecretWord {
  enum Kind { None, Option, Glued } kind = None;
  std::string_view option;
};
SecretWord ClassifySecretWord(std::string_view word);
inline constexpr std::string_view kExecutedCommandMarker = "Executed command:";
// Redacts the command shown on every line that holds "Executed command:" (tool
// output and log files); other lines are unchanged. A text without such a line is
// returned as it came (moved, when passed as a temporary).
std::string RedactExecutedCommandLines(std::string text);
// The same, appended to `out`.
void AppendRedactedExecutedCommandLines(std::string_view text, std::string& out);

}  // namespace orvik::guiapp
