// JSON files the tool writes, read with member names matched in any case: the
// lookup itself, the file reader's error texts, and serialising what was read
// (invalid UTF-8 replaced, never thrown). Input: a member name on the first line,
// then the document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "internal/infra/base/json_util.h"
#include "internal/service/core/file_readers.h"

using namespace orvik;

namespace {

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  const std::string key(nl == std::string_view::npos ? std::string_view() : in.substr(0, nl));
  const std::string_view doc = nl == std::string_view::npos ? in : in.substr(nl + 1);
  const std::string path = fuzz::WriteScratch("file.json", doc);

  bool decoded = false;
  const auto err = core::ReadJsonStructFromFile(path, [&](const nlohmann::json& j) -> std::optional<std::string> {
    decoded = true;
    jsonutil::Dump(j);
    jsonutil::Dump(j, 2);
    if (!j.is_object()) return std::nullopt;
    const nlohmann::json* found = jsonutil::FindMemberFold(j, key);
    // The member found has the key's name in some case, and an exact match wins.
    bool any = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (EqualFold(it.key(), key)) any = true;
      if (it.key() == key && found != &it.value()) fuzz::Fail("exact member not preferred", key, it.key());
      if (found == &it.value() && !EqualFold(it.key(), key)) fuzz::Fail("member of another name", key, it.key());
    }
    if (any != (found != nullptr)) fuzz::Fail("case-insensitive lookup misses a member", key, "");
    return std::nullopt;
  });
  if (!err && !decoded) fuzz::Fail("success without decoding", "", "");
  if (err && err->rfind("Error ", 0) != 0) fuzz::Fail("unexpected error text", "Error ...", *err);
  return 0;
}
