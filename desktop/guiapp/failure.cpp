#include "desktop/guiapp/failure.h"

#include <re2/re2.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "desktop/guiapp/app.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/runner.h"

namespace orvik::guiapp {

namespace {

constexpr const char* kMask = "****";
constexpr std::string_view kGuiLevel = "Error at GUI level";

// Options whose values are secrets, in the order they are tried.
constexpr std::array<std::string_view, 6> kSecretOptions = {"-p", "--op", "--bp", "-P", "--old_password",
                                                            "--new_password"};

bool endsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

bool isNoiseLine(const std::string& lower) {
  return str::Contains(lower, "no version information available") || str::Contains(lower, "libselinux.so") ||
         str::Contains(lower, "required by sed");
}

bool isChatterLine(const std::string& line, const std::string& lower) {
  if (line.starts_with("Failed to send http ") && endsWith(line, ".")) return true;
  if (line.starts_with("Url: ")) return true;
  return str::Contains(lower, "copyright(c)") || lower.starts_with("orvik service (for ");
}

// Masks the words of a command text; `changed` tells whether anything was masked.
std::string redactWords(std::string_view text, bool& changed) {
  changed = false;
  auto words = str::Fields(text);
  std::vector<std::string> out;
  out.reserve(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool masked = false;
    const SecretWord secret = ClassifySecretWord(w);
    // A bare option at the end has no value to hide; the word stays as it is.
    if (secret.kind == SecretWord::Option && i + 1 < words.size()) {
      out.push_back(w);
      out.push_back(kMask);
      ++i;
      masked = true;
    } else if (secret.kind == SecretWord::Glued) {
      out.push_back(std::string(secret.option) + kMask);
      masked = true;
    }
    if (!masked) {
      out.push_back(w);
      continue;
    }
    changed = true;
    // A password with blanks in it reaches here as several words, and one of them
    // may start with "-": the words up to the next option the tool knows are its rest.
    while (i + 1 < words.size() && !cmdexec::IsToolOption(words[i + 1])) ++i;
  }
  return str::Join(out, " ");
}

}  // namespace

SecretWord ClassifySecretWord(std::string_view word) {
  for (auto opt : kSecretOptions) {
    if (word == opt) return {SecretWord::Option, opt};
    if (word.size() > opt.size() && word.starts_with(opt)) return {SecretWord::Glued, opt};
  }
  return {};
}

// ---- plain text and cards ----

FormattedResult formatCommandResult(const cmdexec::OptResult& result) {
  if (!result) return {};
  std::string text;
  for (const auto& e : result->Detail) {
    // The application's own errors carry an internal marker, never shown as a code.
    const bool guiMade = e.ProgramErrorCode == cmdexec::kGuiMarker;
    if (guiMade && !e.Description.empty()) {
      text += RedactExecutedCommandLines(e.Description) + "\n";
    } else if (!guiMade && (!e.ProgramErrorCode.empty() || !e.Description.empty())) {
      text += "[" + e.ProgramErrorCode + "] " + RedactExecutedCommandLines(e.Description) + "\n";
    }
    if (!e.ErrorMessage.empty()) {
      text += RedactExecutedCommandLines(e.ErrorMessage);
      if (!endsWith(e.ErrorMessage, "\n")) text += "\n";
    }
  }
  return {result->NameOfTargetTab, str::Trim(text)};
}

Failure failureFromCommandResult(const cmdexec::OptResult& result) {
  auto [tab, text] = formatCommandResult(result);
  Failure f{tab, text, {}};
  if (result) f.cards = operationErrorsFromDetail(result->Detail);
  if (f.cards.empty() && !f.text.empty()) {
    OperationError card;
    card.message = f.text;
    card.severity = "error";
    f.cards.push_back(std::move(card));
  }
  return f;
}

ActionResponse actionFailure(const cmdexec::OptResult& result, const std::string& consoleOutput) {
  Failure f = failureFromCommandResult(result);
  ActionResponse r;
  r.ok = false;
  r.errors = std::move(f.cards);
  if (auto backend = consoleTextFor288_2(result, consoleOutput)) {
    r.error = *backend;
  } else {
    r.error = cliErrorText(f.text, consoleOutput);
  }
  return r;
}

ActionResponse actionFailureMsg(const std::string& message) {
  ActionResponse r;
  r.ok = false;
  r.error = message;
  std::string trimmed = str::Trim(message);
  if (!trimmed.empty()) {
    OperationError card;
    card.message = trimmed;
    card.severity = "error";
    r.errors.push_back(std::move(card));
  }
  return r;
}

std::optional<std::string> consoleTextFor288_2(const cmdexec::OptResult& result,
                                               const std::string& consoleOutput) {
  if (!result) return std::nullopt;
  bool any = false;
  std::string instruction, message;
  for (const auto& e : result->Detail) {
    if (str::Trim(e.ProgramErrorCode) != "288.2") continue;
    any = true;
    if (instruction.empty() && !e.Instruction.empty()) instruction = str::CollapseSpace(e.Instruction);
    if (message.empty() && !e.ErrorMessage.empty()) message = e.ErrorMessage;
  }
  if (!any) return std::nullopt;
  std::string body = extractQuotedJSONError(consoleOutput);
  if (body.empty()) body = extractQuotedJSONError(message);
  if (body.empty()) return std::nullopt;
  std::string text = "Error:\n    " + body;
  if (!instruction.empty()) text += "\nInstruction:\n    " + instruction;
  return text;
}

std::string cliErrorText(const std::string& formatted, const std::string& consoleOutput) {
  std::string f = str::Trim(formatted);
  // The console output may echo the command line the tool ran.
  std::string c = str::Trim(RedactExecutedCommandLines(consoleOutput));
  if (f.empty()) return c;
  if (c.empty()) return f;
  if (str::Contains(c, f)) return c;
  return f + "\n" + c;
}

std::string extractQuotedJSONError(const std::string& text) {
  static const RE2 re(R"re("error"\s*:\s*"((?:\\.|[^"\\])*)")re");
  std::string raw;
  if (!RE2::PartialMatch(text, re, &raw)) return {};
  auto decoded = nlohmann::json::parse("\"" + raw + "\"", nullptr, false);
  if (decoded.is_discarded() || !decoded.is_string()) return str::Trim(raw);
  return str::Trim(decoded.get<std::string>());
}

std::string extractJSONErrorText(const std::string& line) {
  auto j = nlohmann::json::parse(str::Trim(line), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {};
  for (const char* key : {"error", "message", "description"}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) continue;
    std::string v = str::Trim(it->get<std::string>());
    if (!v.empty()) return v;
  }
  return {};
}

// ---- cards ----

std::vector<OperationError> operationErrorsFromDetail(const std::vector<cmdexec::ErrorInfo>& details) {
  std::vector<OperationError> cards;
  cards.reserve(details.size());
  for (const auto& e : details) {
    cards.push_back(
        mapErrorInfo(e.ExitCode, e.Description, e.ProgramErrorCode, e.ErrorMessage, e.Instruction, e.Severity));
  }
  return cards;
}

OperationError mapErrorInfo(const std::string& exitCode, const std::string& description,
                            const std::string& programErrorCode, const std::string& errorMessage,
                            const std::string& instruction, const std::string& severity) {
  // A message that echoes the command line the tool ran must not show its secrets.
  std::string desc = str::Trim(RedactExecutedCommandLines(description));
  if (desc == kGuiLevel) desc.clear();
  CardMessage cleaned = normalizeErrorMessageForCard(RedactExecutedCommandLines(errorMessage), desc);

  OperationError card;
  card.exitCode = str::Trim(exitCode);
  card.instruction = str::Trim(RedactExecutedCommandLines(instruction));
  card.severity = normalizeSeverity(severity);
  const bool guiMade = programErrorCode == cmdexec::kGuiMarker;
  if (!programErrorCode.empty() && !guiMade) card.programErrorCode = programErrorCode;
  card.description = desc;
  card.message = cleaned.message;
  card.httpStatus = cleaned.httpStatus;
  card.httpReason = cleaned.httpReason;
  // An application-made error often has only a description: show it as the message.
  if (guiMade && card.message.empty() && !card.description.empty()) {
    card.message = std::move(card.description);
    card.description.clear();
  }
  return card;
}

CardMessage normalizeErrorMessageForCard(const std::string& message, const std::string& description) {
  static const RE2 httpLine(R"(^HTTP code:\s*(\d+)\s*\(([^)]+)\)\s*$)");
  CardMessage out;
  std::string trimmed = str::Trim(message);
  if (trimmed.empty()) return out;
  std::string desc = str::Trim(description);

  std::vector<std::string> collected;
  std::string jsonLine;
  for (const auto& raw : str::Split(trimmed, "\n")) {
    std::string line = str::Trim(raw);
    if (line.empty()) continue;
    std::string lower = str::ToLower(line);
    if (isNoiseLine(lower)) continue;
    std::string status, reason;
    if (RE2::FullMatch(line, httpLine, &status, &reason)) {
      out.httpStatus = status;
      out.httpReason = str::Trim(reason);
      continue;
    }
    if (isChatterLine(line, lower)) continue;
    if (!desc.empty() && str::EqualFold(line, desc)) continue;
    if (line.starts_with("{") && endsWith(line, "}")) {
      jsonLine = line;
      continue;
    }
    if (!collected.empty() && collected.back() == line) continue;
    collected.push_back(std::move(line));
  }

  std::string text;
  if (!jsonLine.empty()) text = extractJSONErrorText(jsonLine);
  if (text.empty()) text = extractQuotedJSONError(trimmed);
  if (text.empty()) text = collected.empty() ? str::CollapseSpace(trimmed) : str::Join(collected, " ");
  out.message = stripDescriptionPrefix(text, description);
  return out;
}

std::string normalizeSeverity(const std::string& severity) {
  return str::ToLower(str::Trim(severity)) == "warning" ? "warning" : "error";
}

std::string stripDescriptionPrefix(const std::string& message, const std::string& description) {
  std::string m = str::Trim(message);
  std::string d = str::Trim(description);
  if (m.empty() || d.empty()) return message;
  if (str::EqualFold(m, d)) return {};
  if (m.size() > d.size() && str::StartsWithFold(m, d)) {
    std::string rest = str::Trim(std::string_view(m).substr(d.size()));
    size_t skip = rest.find_first_not_of(":-.");
    rest = skip == std::string::npos ? std::string() : rest.substr(skip);
    return str::Trim(rest);
  }
  return message;
}

std::vector<OperationError> reconcileCardErrors(const std::vector<OperationError>& cards,
                                                const std::vector<TargetOutcome>& targets) {
  if (cards.empty()) return cards;
  bool targetSaysIt = false;
  for (const auto& t : targets) {
    if ((t.severity == "error" || t.severity == "warning") && !str::Trim(t.message).empty()) {
      targetSaysIt = true;
      break;
    }
  }
  if (!targetSaysIt) return cards;
  for (const auto& c : cards) {
    if (str::Contains(c.message, "Please check log file")) return {c};
  }
  if (cards.size() == 1) return cards;
  for (const auto& c : cards) {
    if (c.severity == "info") return cards;
  }
  return {cards.front()};
}

// ---- command lines ----

std::string PreviewCommand(const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    out += args[i].empty() ? "\"\"" : args[i];
  }
  return out;
}

std::vector<std::string> RedactArgs(const std::vector<std::string>& args) {
  // One rule for every command line shown: the runner masks its own messages the same way.
  return cmdexec::RedactArgs(args);
}

std::string DisplayCommand(const std::vector<std::string>& args) { return PreviewCommand(RedactArgs(args)); }

std::string RedactCommand(const std::string& text) {
  if (str::TrimView(text).empty()) return text;
  bool changed = false;
  return redactWords(text, changed);
}

std::string RedactExecutedCommandLines(std::string text) {
  if (text.find(kExecutedCommandMarker) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  AppendRedactedExecutedCommandLines(text, out);
  return out;
}

void AppendRedactedExecutedCommandLines(std::string_view text, std::string& out) {
  size_t hit = text.find(kExecutedCommandMarker);
  size_t copied = 0;
  while (hit != std::string_view::npos) {
    size_t from = hit + kExecutedCommandMarker.size();
    size_t eol = text.find('\n', from);
    size_t end = eol == std::string_view::npos ? text.size() : eol;
    std::string_view tail = text.substr(from, end - from);
    bool changed = false;
    std::string redacted = redactWords(tail, changed);
    out.append(text.substr(copied, from - copied));
    if (changed) {
      // Keep the line's own trailing CR, if any, so line ends stay as they were.
      out += ' ';
      out += redacted;
      if (!tail.empty() && tail.back() == '\r') out += '\r';
    } else {
      out.append(tail);
    }
    copied = end;
    hit = text.find(kExecutedCommandMarker, end);
  }
  out.append(text.substr(copied));
}

// ---- facade ----

std::string App::RedactCommand(const std::string& text) { return guiapp::RedactCommand(text); }

}  // namespace orvik::guiapp
