#include "internal/infra/cmdexec/runner.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <optional>

#include "internal/infra/base/strings.h"
#include "internal/infra/cmdexec/error_blocks.h"
#include "internal/infra/cmdexec/output.h"
#include "internal/infra/cmdexec/process.h"
#include "internal/service/core/tool_path.h"

namespace orvik::cmdexec {

namespace {

// Large blocks: a tool that writes megabytes must cost a few hundred reads, not
// hundreds of thousands.
constexpr size_t kReadBlock = 64 * 1024;

ErrorInfo guiError(std::string description, std::string message, std::string severity) {
  ErrorInfo e;
  e.ExitCode = kGuiMarker;
  e.ProgramErrorCode = kGuiMarker;
  e.Description = std::move(description);
  e.ErrorMessage = std::move(message);
  e.Severity = std::move(severity);
  return e;
}

CommandResult resultOf(std::vector<ErrorInfo> errors) {
  CommandResult r;
  r.Detail = std::move(errors);
  return r;
}

std::string absoluteProgramPath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return abs.lexically_normal().string();
}

// The command line of a start failure as the user may see it: secrets masked.
std::string shownCommandLine(const std::string& path, const std::vector<std::string>& args) {
  std::string line = path;
  for (const auto& a : RedactArgs(args)) {
    line += ' ';
    line += a;
  }
  return line;
}

ExecResult applyStepName(ExecResult r, const std::vector<std::string>& args) {
  if (r.second && args.size() >= 2 && args[0] == "-c" && r.second->NameOfTargetTab.empty()) {
    r.second->NameOfTargetTab = StepNameForCommand(args[1]);
  }
  return r;
}

}  // namespace

std::string StepNameForCommand(const std::string& command) {
  static const std::map<std::string, std::string> kSteps = {
      {"BundleSync", "Action Selection"},
      {"RemoteUpdate", "Interface Selection"},
      {"LocalUpdate", "Action Selection"},
      {"SecureErase", "Action Selection"},
  };
  auto it = kSteps.find(command);
  return it == kSteps.end() ? "" : it->second;
}

std::string MultiSystemLogReference(const std::string& output) {
  static const RE2 kLogRef(R"(Multi system log file created:\s+([^\r\n]+))");
  // A plain search finds the label far faster than the pattern scans a long output.
  const size_t label = output.find("Multi system log file created:");
  if (label == std::string::npos) return "";
  std::string ref;
  if (!RE2::PartialMatch(std::string_view(output).substr(label), kLogRef, &ref)) return "";
  // Trailing blanks would become part of the file name on Linux.
  return str::Trim(ref);
}

namespace {

// The tool's options, as its argument parser knows them.
constexpr std::array<std::string_view, 6> kSecretOptions = {"-p", "--op", "--bp", "-P", "--old_password",
                                                            "--new_password"};
// The other options that take a value. Their value is skipped by position, so a
// value that looks like a secret option (a user named "-p") never moves the mask
// off the password that follows it.
const std::set<std::string_view>& valueOptions() {
  static const std::set<std::string_view> kValueOptions = {
      "-c",           "-i",          "-u",           "-I",        "-l",           "--oi",
      "--ou",         "--bu",        "--rc_path",    "--rc_Path", "--action",     "--mirror_file",
      "--ppm_list",   "--ppm",       "--ip_list",    "--bundle_id", "--tail",     "--range",
      "--firmware",   "--firmware_cfg", "--rollback", "--update_target", "--rack_cfg", "--blade_list",
      "--erase_file", "--file",      "--cur_pw_file", "--target_username", "--email", "--role"};
  return kValueOptions;
}
// The options that stand alone.
const std::set<std::string_view>& flagOptions() {
  static const std::set<std::string_view> kFlagOptions = {
      "--no_banner", "--dry-run",  "--force_init",        "--continue",          "--reboot",
      "--forward",   "--overwrite", "--list",             "--all",               "--poweron_check",
      "--poweroff",  "--admin",     "--skip_depend_check", "--skip_curpkg_check", "-h"};
  return kFlagOptions;
}

}  // namespace

bool IsToolOption(std::string_view word) {
  return valueOptions().count(word) != 0 || flagOptions().count(word) != 0 ||
         std::find(kSecretOptions.begin(), kSecretOptions.end(), word) != kSecretOptions.end();
}

std::vector<std::string> RedactArgs(const std::vector<std::string>& args) {
  const auto& kValueOptions = valueOptions();
  std::vector<std::string> out = args;
  for (size_t i = 0; i < out.size(); ++i) {
    const std::string_view arg = out[i];
    if (kValueOptions.count(arg) != 0) {
      ++i;
      continue;
    }
    for (std::string_view opt : kSecretOptions) {
      if (arg == opt) {
        if (i + 1 < out.size()) out[++i] = "****";
        break;
      }
      if (arg.size() > opt.size() && arg.starts_with(opt)) {
        out[i] = std::string(opt) + "****";
        break;
      }
    }
  }
  return out;
}

ExecResult execCommand(const ContextPtr& ctx, const OutputCallback& onOutput, const std::string& path,
                       const std::vector<std::string>& args) {
  const ContextPtr c = ctx ? ctx : Context::Background();
  if (c->Done()) {
    return {"", resultOf({guiError(kCancelledDescription, "Cancelled by user.", "")})};
  }

  ProcessOptions opts;
  opts.path = absoluteProgramPath(path);
  opts.argv0 = path;
  opts.args = args;
  opts.env = RidorivoCleanEnv();
  opts.mergeStderr = static_cast<bool>(onOutput);
  auto started = Process::Start(opts);
  if (started.error) {
    const char* prefix = started.error->kind == StartError::Kind::Pipe ? "Error creating stdout pipe: "
                                                                         : "Error starting command: ";
    return {"", resultOf({guiError("Error: Execute command failed",
                                   prefix + started.error->message + "\n" + shownCommandLine(path, args),
                                   "error")})};
  }
  const std::shared_ptr<Process> proc = started.process;

  // Cancellation kills the tool's group and wakes the reader, which then stops
  // even if a grandchild that escaped the group still holds the pipe open.
  struct Watch {
    const ContextPtr& ctx;
    uint64_t id = 0;
    ~Watch() {
      if (id != 0) ctx->RemoveCallback(id);
    }
  } watch{c};
  if (!c->IsBackground()) {
    watch.id = c->OnCancel([proc] {
      proc->Kill();
      proc->Interrupt();
    });
  }

  ColourCodeFilter colours;
  CommandOutput output;
  std::unique_ptr<char[]> buf(new char[kReadBlock]);
  bool quietNoticeDue = false;
  while (!c->Done()) {
    ReadResult r = proc->Read(buf.get(), kReadBlock, quietNoticeDue ? kQuietNoticeMs : -1);
    if (r.status == ReadResult::Status::Timeout) {
      quietNoticeDue = false;
      onOutput(output.Text());
      continue;
    }
    if (r.status != ReadResult::Status::Data) break;  // end, cancellation or a read error
    output.AppendRaw(std::string_view(buf.get(), r.bytes), colours);
    if (onOutput) {
      onOutput(output.Text());
      quietNoticeDue = true;
    }
  }
  // The reader is done: a tool still writing gets EPIPE instead of blocking forever.
  proc->StopReading();
  const ExitStatus status = proc->Wait();

  std::string text = output.Take();
  if (c->Done()) {
    std::string message = text.empty() ? "Cancelled by user." : text;
    return {std::move(text), resultOf({guiError(kCancelledDescription, std::move(message), "")})};
  }

  const std::string logRef = MultiSystemLogReference(text);
  if (!status.waited || !status.exited || status.code != 0) {
    if (!logRef.empty()) {
      return {std::move(text), resultOf({guiError("Multi-system command failed", "Please check log file: " + logRef, "")})};
    }
    if (auto parsed = ParseErrorInfo(text, ""); parsed && !parsed->empty()) {
      return {std::move(text), resultOf(std::move(*parsed))};
    }
    std::string message = status.waited ? "Command failed (exit code " + std::to_string(status.code) + ")"
                                        : "Command exited with an error.";
    return {std::move(text), resultOf({guiError("Command failed", std::move(message), "error")})};
  }
  if (!logRef.empty()) {
    if (auto parsed = ParseErrorInfo(text, logRef); parsed && !parsed->empty()) {
      return {std::move(text), resultOf(std::move(*parsed))};
    }
  }
  return {std::move(text), std::nullopt};
}

ExecResult ExecRidorivoContext(const ContextPtr& ctx, const std::vector<std::string>& args) {
  return applyStepName(execCommand(ctx, nullptr, core::RidorivoPath(), args), args);
}

ExecResult ExecRidorivoStreamContext(const ContextPtr& ctx, const OutputCallback& onOutput,
                                     const std::vector<std::string>& args) {
  return applyStepName(execCommand(ctx, onOutput, core::RidorivoPath(), args), args);
}

}  // namespace orvik::cmdexec
