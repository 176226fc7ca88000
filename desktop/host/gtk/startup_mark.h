#pragma once
// The start-up benchmark's signal. With ORVIK_STARTUP_MARK set in the
// environment, the window listens for the page's one "shellDrawn" message (sent
// after the shell's first frame) and prints
//   orvik-startup: shell drawn at MICROSECONDS
// on standard error, the time on the monotonic clock, then the page's own steps
// when it sent them:
//   orvik-startup: page html=MS script-fetched=MS ... frame=MS
// (milliseconds since the page's navigation started). Off by default: without
// the variable no message handler exists and the page sends nothing.

#include <webkit2/webkit2.h>

namespace orvik::host::gtk {

// Whether the environment asks for the mark.
bool StartupMarkWanted();

// Registers the message handler on `content` when the mark is wanted.
void InstallStartupMark(WebKitUserContentManager* content);

}  // namespace orvik::host::gtk
