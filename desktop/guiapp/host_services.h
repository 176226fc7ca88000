#pragma once
// What the facade needs from the window host: events to the page, native dialogs
// and quitting. The desktop host implements it with GTK; the browser host has no
// native dialogs and answers them with an error.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "internal/infra/base/result.h"

namespace orvik::guiapp {

// Named events from the application to the page; arguments arrive as a list.
class EventPublisher {
 public:
  virtual ~EventPublisher() = default;
  // Must be safe to call from any thread.
  virtual void Publish(const std::string& name, const nlohmann::json& args) = 0;
  // An event whose one argument is a text (the output events). Publishers that
  // can send only what a long output appended override it, so that the caller
  // need not copy the whole text into a JSON list for every event.
  virtual void PublishText(const std::string& name, const std::string& text) {
    Publish(name, nlohmann::json::array({text}));
  }
};

struct FileFilter {
  std::string displayName;            // "RC files (*.xml)"
  std::vector<std::string> patterns;  // "*.xml"
};

struct FileDialogOptions {
  std::string title;
  std::string defaultDirectory;
  std::string defaultFilename;
  std::vector<FileFilter> filters;
};

class HostServices : public EventPublisher {
 public:
  // Native open dialog: the chosen path, "" when the user cancelled, or an error
  // when the host has no dialogs.
  virtual Result<std::string> OpenFileDialog(const FileDialogOptions& options) = 0;
  virtual Result<std::string> SaveFileDialog(const FileDialogOptions& options) = 0;
  // Modal warning with one default button; returns when the user closed it.
  virtual void WarningDialog(const std::string& title, const std::string& message,
                             const std::string& button) = 0;
  virtual void Quit() = 0;
  // Prints a self-contained HTML page to a PDF file at `path`, without a dialog;
  // a host that cannot print answers an error (the browser host: the user prints
  // the report from the browser).
  virtual bool PrintsPdf() const { return false; }
  virtual MaybeError PrintHtmlToPdf(const std::string& html, const std::string& path) {
    (void)html;
    (void)path;
    return Error{"this window cannot write a PDF"};
  }
};

}  // namespace orvik::guiapp
