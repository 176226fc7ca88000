#include "desktop/host/cli_options.h"

#include <filesystem>
#include <string_view>

#ifndef ORVIK_VERSION
#define ORVIK_VERSION "0.0.0"
#endif

namespace orvik::host {

namespace {

namespace fs = std::filesystem;

const char* programName(Program program) {
  return program == Program::Desktop ? "orvik-service-gui" : "orvik-service-gui-web";
}

Result<std::string> checkedWorkDir(const std::string& dir) {
  if (dir.empty()) return MakeError("--workdir needs a directory");
  std::error_code ec;
  fs::path canon = fs::canonical(fs::absolute(dir, ec), ec);
  if (ec || !fs::is_directory(canon, ec)) return MakeError("--workdir " + dir + " is not a directory");
  return canon.string();
}

}  // namespace

Result<CommonOptions> TakeCommonOptions(Program program, int& argc, char** argv) {
  CommonOptions options;
  int kept = argc > 0 ? 1 : 0;
  for (int i = kept; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--automation") {
      if (program != Program::Desktop) return MakeError("--automation is an option of the desktop window only");
      options.automation = true;
    } else if (arg == "--workdir" || arg.starts_with("--workdir=")) {
      std::string dir;
      if (arg == "--workdir") {
        if (i + 1 >= argc) return MakeError("--workdir needs a directory");
        dir = argv[++i];
      } else {
        dir = std::string(arg.substr(std::string_view("--workdir=").size()));
      }
      auto checked = checkedWorkDir(dir);
      if (!checked) return checked.error();
      options.workdir = std::move(*checked);
    } else {
      argv[kept++] = argv[i];
    }
  }
  if (kept < argc) argv[kept] = nullptr;
  argc = kept;
  return options;
}

std::string VersionText(Program program) { return std::string(programName(program)) + " v" ORVIK_VERSION; }

std::string UsageText(Program program) {
  std::string text = std::string("usage: ") + programName(program);
  if (program == Program::Desktop) {
    text += " [--workdir DIR] [--automation]\n"
            "Opens the Orvik Service GUI window.\n";
  } else {
    text += " [--workdir DIR] [--port N] [--token T]\n"
            "Serves Orvik Service GUI to a browser on 127.0.0.1 and prints the page's URL.\n";
  }
  text +=
      "\n"
      "  --workdir DIR  work in DIR, which holds the service tool ./ridorivo\n"
      "                 (default: the current directory, else the program's own\n"
      "                 directory, else the newest ~/Downloads/ORVIK_SERVICE_* folder)\n";
  if (program == Program::Desktop) {
    text += "  --automation   allow WebKitWebDriver to drive the window\n";
  } else {
    text +=
        "  --port N       listen on port N (default: any free port)\n"
        "  --token T      the page's access token (default: 128 random bits)\n";
  }
  text +=
      "  --version      print the version and exit\n"
      "  --help         print this help and exit\n";
  return text;
}

}  // namespace orvik::host
