// Module names travel as bytes of the code page a Windows PC of the same language uses:
// GBK when the language is Simplified Chinese, Windows-1252 otherwise. Callers name the code
// page; nothing here looks at the user's language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nw {

enum class CodePage { kWindows1252, kGbk };

// The module code page of a PC in that language.
CodePage ModuleCodePage(bool chinese);
const char* CodePageName(CodePage page);

// Bytes from the network or a file, shown as UTF-8 text; bytes that do not decode become U+FFFD.
std::string ModuleBytesToUtf8(std::string_view bytes, CodePage page);

// Typed UTF-8 text as module bytes; nothing when a character has no place in the code page.
std::optional<std::string> Utf8ToModuleBytes(std::string_view utf8, CodePage page);

}  // namespace nw
