// desktop-run-harness CALL_JSON ANSWER_FILE: the real desktop window and facade,
// with one facade call made as soon as the window has started, as the page would
// make it; its answer goes to ANSWER_FILE when the call returns. desktop_close.sh
// uses it to start a long run and then close the window while the run works.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/host/bridge.h"
#include "desktop/host/gtk/gtk_host.h"
#include "desktop/host/operation_table.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: desktop-run-harness CALL_JSON ANSWER_FILE" << std::endl;
    return 2;
  }
  const std::string call = argv[1];
  const std::string answerFile = argv[2];
  orvik::guiapp::App app;
  std::thread caller([&app, call, answerFile] {
    while (!app.host()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto answer = orvik::host::HandleCall(app, orvik::host::Operations(), call);
    std::ofstream(answerFile + ".part") << answer.body << "\n";
    std::rename((answerFile + ".part").c_str(), answerFile.c_str());
  });
  auto err = orvik::host::gtk::RunWindow(app, orvik::host::Operations(), orvik::host::EmbeddedPage(), argc, argv);
  // RunWindow returns only once no run is in progress, so the call has ended or
  // is about to.
  caller.join();
  if (err) {
    std::cerr << "Error: " << err->message << std::endl;
    return 1;
  }
  return 0;
}
