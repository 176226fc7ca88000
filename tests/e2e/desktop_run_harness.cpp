// desktop-run-harness CALL_JSON ANSWER_FILE: the real desktop window and facade,
// with one facade call made as soon as the window has started, as the page would
// make it; its answer goes to ANSWER_FILE when the call returns. desktop_close.sh
// uses it to start a long run and then close the window while the run works.
// CALL_JSON may also be an array of calls, made one after the other: the text
// {historyId} in a call stands for the historyId of the last answer that had one;
// the answers go to ANSWER_FILE one per line, and the window quits after the last.
// desktop_report_pdf.sh uses it to run an erase and print its certificate.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "desktop/guiapp/app.h"
#include "desktop/host/bridge.h"
#include "desktop/host/gtk/gtk_host.h"
#include "desktop/host/operation_table.h"

int main(int argc, char** argv) {
  using namespace nlohmann::literals;
  if (argc < 3) {
    std::cerr << "usage: desktop-run-harness CALL_JSON ANSWER_FILE" << std::endl;
    return 2;
  }
  const std::string call = argv[1];
  const std::string answerFile = argv[2];
  orvik::guiapp::App app;
  std::thread caller([&app, call, answerFile] {
    while (!app.host()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto calls = nlohmann::json::parse(call, nullptr, false);
    if (!calls.is_array()) {
      auto answer = orvik::host::HandleCall(app, orvik::host::Operations(), call);
      std::ofstream(answerFile + ".part") << answer.body << "\n";
      std::rename((answerFile + ".part").c_str(), answerFile.c_str());
      return;
    }
    std::string historyId;
    std::ofstream out(answerFile + ".part");
    for (const auto& one : calls) {
      std::string text = one.dump();
      for (size_t at; (at = text.find("{historyId}")) != std::string::npos;) text.replace(at, 11, historyId);
      auto answer = orvik::host::HandleCall(app, orvik::host::Operations(), text);
      out << answer.body << "\n";
      const auto body = nlohmann::json::parse(answer.body, nullptr, false);
      const auto id = body.is_object() ? body.value("/result/historyId"_json_pointer, nlohmann::json()) : nullptr;
      if (id.is_string()) historyId = id.get<std::string>();
    }
    out.close();
    std::rename((answerFile + ".part").c_str(), answerFile.c_str());
    app.host()->Quit();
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
