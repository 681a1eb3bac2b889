#include "status_report.h"

#include <cstdio>

#include "main_window.h"
#include "text_catalogue.h"

namespace nw {
namespace {

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::string ComposeStatus(const std::string& message) {
  return CutUtf8(std::string(Text(TextId::StatusPrefix)) + message, kStatusBufferSize - 1);
}

void ReportStatus(MainWindow& window, const std::string& message) {
  window.SetStatusText(ComposeStatus(message));
}

std::string FormatErrorReport(const char* what, int code) {
  char text[64];
  std::snprintf(text, sizeof text, "%s error : %d", what, code);
  return text;
}

}  // namespace nw
