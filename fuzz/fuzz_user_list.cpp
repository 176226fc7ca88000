// Answers of the tool's "UserManagement" command: the user table and the role
// line after a login.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "internal/service/session/user_manage.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto users = session::ParseUserListForGUI(text);
  if (users.ok()) {
    for (const auto& u : *users) {
      if (u.Role != "user" && u.Role != "admin") fuzz::Fail("user row with another role", "user|admin", u.Role);
    }
  }
  const std::string role = session::ParseLoginRoleString(text);
  for (char c : role) {
    if (c >= 'A' && c <= 'Z') fuzz::Fail("role not in lower case", "", role);
  }
  return 0;
}
