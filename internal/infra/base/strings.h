#pragma once
// Small text helpers shared by every module. Byte-oriented: the texts are UTF-8,
// and every character these helpers look at (blanks, line ends, ASCII letters)
// is a single byte in UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace orvik::str {

bool IsSpace(char c);
// Trims ASCII white space (blank, tab, CR, LF, VT, FF) from both ends.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Trims only the given characters from both ends.
std::string TrimChars(std::string_view s, std::string_view chars);

std::string ToLower(std::string_view s);
bool EqualFold(std::string_view a, std::string_view b);
bool StartsWithFold(std::string_view s, std::string_view prefix);
bool Contains(std::string_view s, std::string_view part);

// Splits at every occurrence of sep (empty pieces kept).
std::vector<std::string> Split(std::string_view s, std::string_view sep);
// Splits at runs of white space, dropping empty pieces.
std::vector<std::string> Fields(std::string_view s);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Replaces each CR LF pair by LF.
std::string NormalizeNewlines(std::string_view s);
// Collapses every run of white space to one blank and trims the ends.
std::string CollapseSpace(std::string_view s);

}  // namespace orvik::str
