// The bridge between page and facade: decoding a call, decoding its arguments by
// position into the operations' parameter types, answering, and the output events
// that go out as appended pieces. Input: a call body; for the events, the same
// bytes as a growing output.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "desktop/guiapp/bundlesync/bundle_sync.h"
#include "desktop/guiapp/configfiles/list_files.h"
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/configfiles/rc_editor.h"
#include "desktop/guiapp/update/remote_update.h"
#include "desktop/guiapp/sanitization/sanitize.h"
#include "desktop/guiapp/backend/backend.h"
#include "desktop/host/bridge.h"
#include "fuzz/scratch_file.h"
#include "internal/infra/base/json_util.h"

using namespace orvik;
using host::json;
using host::OperationTable;

namespace {

template <class... A, size_t... I>
std::string FirstDecodeProblem(const json& args, std::index_sequence<I...>) {
  std::string problem;
  auto check = [&](auto decoded) {
    if (problem.empty() && !decoded.ok()) problem = decoded.error().message;
  };
  (check(host::detail::DecodeArg<std::decay_t<A>>(args, I)), ...);
  return problem;
}

// Decodes the arguments as the operation table does, then stops: these
// operations start the tool, write files or open dialogs.
template <class R, class... A>
OperationTable::Handler DecodeOnly(R (guiapp::App::*)(A...)) {
  return [](guiapp::App&, const json& args) -> Result<json> {
    if (!args.is_array()) return Error{"arguments must be a list"};
    if (args.size() > sizeof...(A)) return Error{"too many arguments"};
    std::string problem = FirstDecodeProblem<A...>(args, std::index_sequence_for<A...>{});
    if (!problem.empty()) return Error{problem};
    return json{{"result", nullptr}};
  };
}

const OperationTable& Table() {
  static const OperationTable table = [] {
    using guiapp::App;
    OperationTable t;
    // Operations without effects outside the call run for real.
    t.Add("ShouldShowComponentSelect", host::Bind(&App::ShouldShowComponentSelect));
    t.Add("PickNoSpecificInterface", host::Bind(&App::PickNoSpecificInterface));
    t.Add("RouteUpdateRequestKind", host::Bind(&App::RouteUpdateRequestKind));
    t.Add("ShouldShowBundleSync", host::Bind(&App::ShouldShowBundleSync));
    t.Add("GetBundleSyncActions", host::Bind(&App::GetBundleSyncActions));
    t.Add("RedactCommand", host::Bind(&App::RedactCommand));
    t.Add("CancelOperation", host::Bind(&App::CancelOperation));
    t.Add("IsRcEditorDirty", host::Bind(&App::IsRcEditorDirty));
    // The rest only decode their arguments.
    t.Add("Login", DecodeOnly(&App::Login));
    t.Add("ChangePassword", DecodeOnly(&App::ChangePassword));
    t.Add("RegisterUser", DecodeOnly(&App::RegisterUser));
    t.Add("BuildBundleSyncPreview", DecodeOnly(&App::BuildBundleSyncPreview));
    t.Add("LoadSystemList", DecodeOnly(&App::LoadSystemList));
    t.Add("SaveSystemList", DecodeOnly(&App::SaveSystemList));
    t.Add("SaveFirmwareConfig", DecodeOnly(&App::SaveFirmwareConfig));
    t.Add("SaveRackConfig", DecodeOnly(&App::SaveRackConfig));
    t.Add("GetLocalUpdateFirmwareList", DecodeOnly(&App::GetLocalUpdateFirmwareList));
    t.Add("BuildLocalUpdatePreview", DecodeOnly(&App::BuildLocalUpdatePreview));
    t.Add("ParseTargetOutcomes", DecodeOnly(&App::ParseTargetOutcomes));
    t.Add("LoadRc", DecodeOnly(&App::LoadRc));
    t.Add("SetRcField", DecodeOnly(&App::SetRcField));
    t.Add("SaveRc", DecodeOnly(&App::SaveRc));
    t.Add("BuildRemoteUpdatePreview", DecodeOnly(&App::BuildRemoteUpdatePreview));
    t.Add("BuildSecureErasePreview", DecodeOnly(&App::BuildSecureErasePreview));
    t.Add("BuildDecomServerPreview", DecodeOnly(&App::BuildDecomServerPreview));
    return t;
  }();
  return table;
}

// The text a page holds after an output event: pieces appended to the event they
// continue.
void CheckOutputEvents(std::string_view bytes, uint8_t steer) {
  host::EventHub hub;
  std::map<uint64_t, std::string> seen;  // seq -> text the page holds after it
  std::string held;
  hub.Subscribe([&](std::string message) {
    json m = json::parse(message);
    if (m.contains("append")) {
      auto base = seen.find(m["base"].get<uint64_t>());
      if (base == seen.end()) fuzz::Fail("piece continues an unknown event", "", message);
      held = base->second + m["append"].get<std::string>();
    } else {
      held = m["args"][0].get<std::string>();
    }
    seen[m["seq"].get<uint64_t>()] = held;
  });
  const std::string text(bytes);
  for (size_t at = 0; at < text.size();) {
    at += 1 + (steer + at) % 7;
    if (at > text.size()) at = text.size();
    const std::string sent = text.substr(0, at);
    hub.Publish("output", json::array({sent}));
    const std::string expected =
        json::parse(jsonutil::Dump(json(sent.substr(0, host::CompleteUtf8Prefix(sent))))).get<std::string>();
    if (held != expected) fuzz::Fail("page text after appended pieces differs", expected, held);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static guiapp::App app;
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  const auto answer = host::HandleCall(app, Table(), body);
  const json parsed = json::parse(answer.body, nullptr, false);
  const bool shaped = parsed.is_object() && parsed.size() == 1 && (parsed.contains("result") || parsed.contains("error"));
  if (!shaped) fuzz::Fail("answer is not {result} or {error}", "", answer.body);
  // 400 and 404 always carry an error; 200 carries a result or an operation's error.
  const int status = answer.httpStatus;
  const bool statusFits = status == 200 || ((status == 400 || status == 404) && parsed.contains("error"));
  if (!statusFits) {
    fuzz::Fail("status does not fit the answer", std::to_string(answer.httpStatus), answer.body);
  }

  if (size > 0) CheckOutputEvents(body.substr(1), data[0]);
  return 0;
}
