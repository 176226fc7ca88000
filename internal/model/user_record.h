#pragma once

#include <string>

namespace orvik::model {

// One row of the backend's user table.
struct UserRecord {
  std::string Username;
  std::string Email;
  std::string Role;
  bool operator==(const UserRecord&) const = default;
};

}  // namespace orvik::model
