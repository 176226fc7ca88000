#pragma once
// Reads the tool's error blocks (exit code, description, program error code,
// message and instruction, chained errors, warning banners) from its console text,
// and summarises a multi-system log file into one error.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "internal/infra/cmdexec/error_info.h"

namespace orvik::cmdexec {

// With an empty `logPath`: the errors of every block in `output`, in order; absent
// when the text holds no block. With a log path: absent when the multi-system log is
// clean, else one summary error (or one "Error at GUI level" error when the file
// cannot be read). CR LF line ends count as LF.
std::optional<std::vector<ErrorInfo>> ParseErrorInfo(std::string_view output,
                                                     const std::string& logPath);

// Every block of a console text with its chained errors (empty when none).
std::vector<ErrorInfo> parseErrorBlocks(const std::string& text);
// The primary error of one block; `Severity` is left empty.
ErrorInfo parseErrorBlock(const std::string& block);
// The chained errors of one block, each with severity "error".
std::vector<ErrorInfo> parseChainErrors(const std::string& block);
// "warning" when "CRITICAL WARNING" occurs in the 400 bytes before `pos`, else "error".
std::string severityBefore(const std::string& text, size_t pos);

// The value after "Description =", wrapped lines joined by single blanks.
std::string extractDescription(const std::string& text);
// The section after `label` + ":", its items joined by line ends.
std::string extractLabeledSection(const std::string& text, const std::string& label);
// Trims every line, drops empty ones and joins the rest with single blanks.
std::string collapseWrappedField(const std::string& text);
// Items start on lines indented by eight blanks and continue on lines indented by
// four to seven; the result holds one item per line.
std::string unwrapIndentedSection(const std::string& text);

}  // namespace orvik::cmdexec
