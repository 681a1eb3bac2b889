// The Status line: every outcome reaches the user through ReportStatus.
#pragma once

#include <string>

namespace nw {

class MainWindow;

inline constexpr std::size_t kStatusBufferSize = 500;

// The language's prefix followed by the message, cut to at most 499 bytes on a character
// boundary. The message is shown as it stands, never used as a format.
std::string ComposeStatus(const std::string& message);
void ReportStatus(MainWindow& window, const std::string& message);

// printf-style text for the few reports that carry a number.
std::string FormatErrorReport(const char* what, int code);

}  // namespace nw
