// Module names travel as bytes of a Windows ANSI code page. Callers name the code page; nothing
// here looks at the user's language or the system.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nw {

// The ANSI code pages a Windows PC may use, by their Windows numbers.
enum class CodePage : unsigned {
  kWindows874 = 874,  // Thai
  kWindows932 = 932,  // Japanese (Shift JIS)
  kGbk = 936,         // Simplified Chinese
  kWindows949 = 949,  // Korean
  kWindows950 = 950,  // Traditional Chinese (Big5)
  kWindows1250 = 1250,
  kWindows1251 = 1251,
  kWindows1252 = 1252,
  kWindows1253 = 1253,
  kWindows1254 = 1254,
  kWindows1255 = 1255,
  kWindows1256 = 1256,
  kWindows1257 = 1257,
  kWindows1258 = 1258,
};

inline constexpr std::array<CodePage, 14> kModuleCodePages = {
    CodePage::kWindows874,  CodePage::kWindows932,  CodePage::kGbk,         CodePage::kWindows949,
    CodePage::kWindows950,  CodePage::kWindows1250, CodePage::kWindows1251, CodePage::kWindows1252,
    CodePage::kWindows1253, CodePage::kWindows1254, CodePage::kWindows1255, CodePage::kWindows1256,
    CodePage::kWindows1257, CodePage::kWindows1258};

// The code page with that Windows number; nothing for a number that is not one of them.
std::optional<CodePage> CodePageFromNumber(unsigned number);
constexpr unsigned CodePageNumber(CodePage page) { return static_cast<unsigned>(page); }
// "CP1251", "GBK": the name in messages and for the converter.
const char* CodePageName(CodePage page);
// Whether this platform converts the code page both ways.
bool CodePageConverts(CodePage page);

// Bytes from the network or a file, shown as UTF-8 text; bytes that do not decode become U+FFFD.
std::string ModuleBytesToUtf8(std::string_view bytes, CodePage page);

// Typed UTF-8 text as module bytes; nothing when a character has no place in the code page.
std::optional<std::string> Utf8ToModuleBytes(std::string_view utf8, CodePage page);

}  // namespace nw
