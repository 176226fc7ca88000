// The bridge between page and facade: decoding a call, decoding its arguments by
// position into the operations' parameter types, answering, and the output events
// that go out as appended pieces. Input: a call body; for the events, the same
// bytes as a growing output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// Sends come every few bytes up to here, as a run's reads do; past it the steps grow
// with the text. The hub hashes the whole text on every send to tell whether it
// extends the last one, so sends every few bytes over a long text would cost time
// quadratic in the input. What a send is checked for depends on the bytes around
// its cut, not on how far into the text that is: short texts reach every case.
constexpr size_t kFineSendsUpTo = 4096;

// What a page shows of a text: its complete UTF-8 prefix, invalid bytes as U+FFFD,
// as a JSON round trip of the whole text gives it.
std::string PageForm(std::string_view text) {
  return json::parse(jsonutil::Dump(json(std::string(text)))).get<std::string>();
}

// The text a page holds after each output event, assembled as the page does: a
// piece extends the event just before it. The same text is sent again and again,
// a few bytes longer each time, so the checks cost only the new bytes: the page
// form is built piece by piece and only the part of the page text past what
// already matched is compared. At the end the page text must equal the page form
// of the whole text at once, so the pieces add up however the sends were cut.
void CheckOutputEvents(std::string_view text, uint8_t steer) {
  host::EventHub hub;
  uint64_t lastSeq = 0;
  std::string held;
  size_t heldKept = 0;  // bytes of `held` unchanged since the last comparison
  hub.Subscribe([&](std::string message) {
    auto decoded = host::DecodeEventMessage(message);
    if (!decoded) fuzz::Fail("event message does not decode", decoded.error().message, message);
    const json& m = *decoded;
    if (m.contains("append")) {
      if (lastSeq == 0 || m["base"].get<uint64_t>() != lastSeq) {
        fuzz::Fail("piece does not continue the event before it", std::to_string(lastSeq), message);
      }
      held += m["append"].get_ref<const std::string&>();
    } else {
      held = m["args"][0].get<std::string>();
      heldKept = 0;
    }
    lastSeq = m["seq"].get<uint64_t>();
  });

  // The argument grows in place: the hub is handed the whole text on every send,
  // without a copy per send.
  json args = json::array({std::string()});
  std::string& sent = args[0].get_ref<std::string&>();
  std::string expected;  // the page form of sent[0, formed)
  size_t formed = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t from = at;
    at += 1 + (steer + at) % 7;
    if (from > kFineSendsUpTo) at += from / 32;
    if (at > text.size()) at = text.size();
    sent.append(text.substr(from, at - from));
    hub.Publish("output", args);

    const size_t complete = host::CompleteUtf8Prefix(sent);
    if (complete < formed) {
      fuzz::Fail("complete UTF-8 prefix shrank as the text grew", std::to_string(formed), std::to_string(complete));
    }
    // Cut at a complete prefix, no sequence spans the cut: the page form of the
    // new bytes alone continues the page form of the text before them.
    expected += PageForm(std::string_view(sent).substr(formed, complete - formed));
    formed = complete;
    if (held.size() != expected.size() || held.compare(heldKept, std::string::npos, expected, heldKept) != 0) {
      fuzz::Fail("page text after appended pieces differs", expected, held);
    }
    heldKept = held.size();
  }
  const std::string whole = PageForm(text.substr(0, host::CompleteUtf8Prefix(text)));
  if (held != whole) fuzz::Fail("page text differs from the whole text's page form", whole, held);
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
