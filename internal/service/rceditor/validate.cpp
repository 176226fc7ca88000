#include <re2/re2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "internal/infra/base/strings.h"
#include "internal/service/rceditor/editor.h"

namespace orvik::rceditor {

using xmlparser::Node;

namespace {

std::string Printf(const char* fmt, const std::string& arg) {
  std::string s(fmt);
  auto pos = s.find("%s");
  return pos == std::string::npos ? s : s.replace(pos, 2, arg);
}

long long IntOrZero(const std::string& s) {
  long long v = 0;
  return parseDecimalInt(s, v) ? v : 0;
}

double FloatOrZero(const std::string& s) {
  double v = 0;
  return parseFloat64(s, v) ? v : 0;
}

bool IsGoBool(const std::string& v) {
  static const char* const kAccepted[] = {"1", "t", "T", "TRUE", "true", "True",
                                          "0", "f", "F", "FALSE", "false", "False"};
  for (const char* a : kAccepted) {
    if (v == a) return true;
  }
  return false;
}

}  // namespace

bool parseDecimalInt(const std::string& s, long long& out) {
  std::string_view digits(s);
  bool neg = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    neg = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  std::string text = neg ? "-" + std::string(digits) : std::string(digits);
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = v;
  return true;
}

bool parseFloat64(const std::string& s, double& out) {
  // strtod would skip leading blanks and take "nan(...)"; a number has neither.
  if (s.empty() || str::IsSpace(s[0]) || s.find('(') != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return false;
  if (errno == ERANGE && std::isinf(v)) return false;
  out = v;
  return true;
}

std::string formatFloatShortest(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);  // e.g. "-1.2345e+06": the shortest digits that read back
  std::string sign;
  if (!sci.empty() && sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  auto e = sci.find('e');
  std::string digits = sci.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  int exp = std::atoi(sci.c_str() + e + 1);
  if (exp < -4 || exp >= 6) {
    std::string m = digits.substr(0, 1);
    if (digits.size() > 1) m += "." + digits.substr(1);
    std::string ex = std::to_string(std::abs(exp));
    if (ex.size() < 2) ex = "0" + ex;
    return sign + m + "e" + (exp < 0 ? "-" : "+") + ex;
  }
  int dp = exp + 1;  // digits before the decimal point
  std::string body;
  if (dp <= 0) {
    body = "0." + std::string(static_cast<size_t>(-dp), '0') + digits;
  } else if (static_cast<size_t>(dp) >= digits.size()) {
    body = digits + std::string(static_cast<size_t>(dp) - digits.size(), '0');
  } else {
    body = digits.substr(0, static_cast<size_t>(dp)) + "." + digits.substr(static_cast<size_t>(dp));
  }
  return sign + body;
}

ValidationRule specForNode(const Node* node) {
  ValidationRule rule;
  if (node == nullptr) return rule;
  if (const std::string* r = node->FindAttr("required")) rule.required = *r == "1" || str::EqualFold(*r, "true");
  if (const std::string* v = node->FindAttr("func")) rule.func = *v;
  if (const std::string* v = node->FindAttr("type")) rule.type = *v;
  if (const std::string* v = node->FindAttr("min")) rule.min = *v;
  if (const std::string* v = node->FindAttr("max")) rule.max = *v;
  rule.maxlength = xmlparser::getMaxLength(node);
  return rule;
}

std::string validateRcValue(const ValidationRule& rule, const std::string& value) {
  if (rule.maxlength > 0 && value.size() > static_cast<size_t>(rule.maxlength)) {
    return "error: Input cannot exceed " + std::to_string(rule.maxlength) + " characters";
  }
  if (rule.required && str::TrimView(value).empty()) return "error: Please fill in this field, it is required.";
  if (value.empty()) return "";
  if (rule.type == "int") {
    long long v = 0;
    if (!parseDecimalInt(value, v)) return "error: should be integer type";
    if (!rule.min.empty() && v < IntOrZero(rule.min)) {
      return "error: value should be greater than or equal to " + std::to_string(IntOrZero(rule.min));
    }
    if (!rule.max.empty() && v > IntOrZero(rule.max)) {
      return "error: value should be less than or equal to " + std::to_string(IntOrZero(rule.max));
    }
  } else if (rule.type == "float") {
    double v = 0;
    if (!parseFloat64(value, v)) return "error: should be floating point type";
    if (!rule.min.empty() && v < FloatOrZero(rule.min)) {
      return "error: value should be greater than or equal to " + formatFloatShortest(FloatOrZero(rule.min));
    }
    if (!rule.max.empty() && v > FloatOrZero(rule.max)) {
      return "error: value should be less than or equal to " + formatFloatShortest(FloatOrZero(rule.max));
    }
  } else if (rule.type == "bool") {
    if (!IsGoBool(value)) return "error: should be boolean type";
  }
  return ValidateRcField(rule.func, value);
}

std::string validateRcNode(const Node* node) {
  if (node == nullptr) return "";
  return validateRcValue(specForNode(node), node->text);
}

std::string ValidateRcField(const std::string& funcName, const std::string& value) {
  // "/" is this platform's separator, so it passes; the characters that the
  // tool's other platforms refuse in names, and control characters, stay refused
  // (a drive-letter path is still refused by its colon).
  static const RE2 kFilePath(R"(^[^:*?"<>|\x00-\x1f\x7f]+$)");
  static const RE2 kUsername(R"(^\S+_script$)");
  const std::string name = str::Trim(funcName);
  if (name.empty() || name == "CheckProxy") return "";
  if (name == "CheckFilePath") {
    if (RE2::FullMatch(value, kFilePath)) return "";
    return R"(The file path should not contain illegal characters like /:*?"<>|.)";
  }
  if (name == "CheckUsername") {
    if (RE2::FullMatch(value, kUsername)) return "";
    return R"(The user name should contain "_script" string at the end.)";
  }
  if (name == "CheckHttpsPort") {
    const std::string rest = str::TrimLeft(value);
    long long port = 0;
    if (parseDecimalInt(rest, port) && (port == 443 || (port >= 1024 && port <= 49151))) return "";
    return "The port number should be an integer, and the accepted values are 443, 1024~49151.";
  }
  return Printf("unknown validator: %s", funcName);
}

std::string formatRcSaveProblems(const std::map<std::string, std::vector<std::string>>& problems) {
  std::string out = "Please fix the following before saving:";
  for (const auto& [section, items] : problems) {
    out += "\n\n" + section + ":";
    for (const auto& p : items) out += "\n  \u2022 " + p;
  }
  return out;
}

std::string validateRcBeforeSave(const Editor* editor) {
  if (editor == nullptr || editor->Root == nullptr) return "Please load RC configuration first.";
  std::map<std::string, std::vector<std::string>> problems;
  for (const auto& section : editor->Sections()) {
    std::string name = str::Trim(section.Name);
    if (name.empty()) name = "Configuration";
    for (const auto& f : section.Fields) {
      const Node* n = editor->FindNode(f.Path);
      if (n == nullptr) continue;
      std::string msg = validateRcNode(n);
      if (!msg.empty()) problems[name].push_back(f.Label + ": " + msg);
    }
  }
  if (problems.empty()) return "";
  return formatRcSaveProblems(problems);
}

}  // namespace orvik::rceditor
