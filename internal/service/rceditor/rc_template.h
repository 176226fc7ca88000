#pragma once
// The built-in template of the RC file: every setting the tool understands, with
// its metadata attributes and its documentation comments.

#include <string_view>

namespace orvik::rceditor {

extern const std::string_view kRcTemplate;

}  // namespace orvik::rceditor
