#pragma once
// The service tool's location and every text that names it, built from one constant
// so the Linux and Windows builds differ in a single place.

#include <string>
#include <string_view>

namespace orvik::core {

#ifdef _WIN32
inline constexpr const char* kRidorivoFileName = "ridorivo.exe";
inline constexpr const char* kRidorivoPath = ".\\ridorivo.exe";
#else
inline constexpr const char* kRidorivoFileName = "ridorivo";
inline constexpr const char* kRidorivoPath = "./ridorivo";
#endif

// The tool's path relative to the working directory.
inline std::string RidorivoPath() { return kRidorivoPath; }

// The tool name the acceptance checks compare with.
inline constexpr const char* kRidorivoToolName = "ridorivo";
// How the tool's version banner, the first line it prints without --no_banner,
// begins ("Orvik Service (for Linux) v1.0.0 Build 20261201").
inline constexpr std::string_view kToolBannerStart = "Orvik Service (for ";

// "Please make sure ./ridorivo exists in the working directory."
inline std::string MissingToolMessage() {
  return std::string("Please make sure ") + kRidorivoPath + " exists in the working directory.";
}
// "ridorivo not found"
inline std::string MissingToolTitle() { return std::string(kRidorivoFileName) + " not found"; }
inline std::string MissingToolDialogMessage() {
  return std::string("Orvik Service GUI could not find the ") + kRidorivoPath +
         " executable in the working directory.\n\nPlease place " + kRidorivoFileName +
         " in the same directory as the application and try again.";
}

}  // namespace orvik::core
