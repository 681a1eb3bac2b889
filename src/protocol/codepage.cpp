#include "codepage.h"

#include "text_catalogue.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cerrno>
#include <vector>

namespace nw {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

#ifdef _WIN32
unsigned CodePageNumber(bool chinese) { return chinese ? 936 : 1252; }

std::wstring Widen(std::string_view text, unsigned codePage, DWORD flags) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::optional<std::string> Narrow(const std::wstring& wide, unsigned codePage, bool strict) {
  if (wide.empty()) return std::string{};
  BOOL usedDefault = FALSE;
  const bool utf8 = codePage == CP_UTF8;
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, utf8 ? nullptr : &usedDefault);
  if (n <= 0 || (strict && usedDefault)) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}
#else
// Converts the whole input or fails at the first byte that does not convert. `failedAt` gets the
// number of input bytes consumed before the failure.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out,
             std::size_t& failedAt) {
  out.clear();
  failedAt = 0;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> buffer(in.size() * 4 + 16);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = buffer.data();
  std::size_t outLeft = buffer.size();
  const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  out.assign(buffer.data(), buffer.size() - outLeft);
  failedAt = in.size() - inLeft;
  return r != static_cast<std::size_t>(-1);
}
#endif

}  // namespace

const char* ModuleCodePage(bool chinese) { return chinese ? "GBK" : "CP1252"; }

std::string ModuleBytesToUtf8(std::string_view bytes, bool chinese) {
  // ASCII reads the same in both module code pages and in UTF-8. Search answers are nearly
  // always ASCII, and a burst of them should not cost a converter per text.
  if (std::all_of(bytes.begin(), bytes.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(bytes);
  }
#ifdef _WIN32
  return Narrow(Widen(bytes, CodePageNumber(chinese), 0), CP_UTF8, false).value_or("");
#else
  std::string result;
  while (!bytes.empty()) {
    std::string part;
    std::size_t consumed = 0;
    const bool ok = Convert("UTF-8", ModuleCodePage(chinese), bytes, part, consumed);
    result += part;
    if (ok) break;
    // Skip the byte that would not decode and mark it.
    result += kReplacement;
    bytes.remove_prefix(consumed + 1);
  }
  return result;
#endif
}

std::string ModuleBytesToUtf8(std::string_view bytes) {
  return ModuleBytesToUtf8(bytes, UseChinese.load());
}

std::optional<std::string> Utf8ToModuleBytes(std::string_view utf8, bool chinese) {
#ifdef _WIN32
  return Narrow(Widen(utf8, CP_UTF8, MB_ERR_INVALID_CHARS), CodePageNumber(chinese), true);
#else
  std::string out;
  std::size_t consumed = 0;
  if (!Convert(ModuleCodePage(chinese), "UTF-8", utf8, out, consumed)) return std::nullopt;
  return out;
#endif
}

std::optional<std::string> Utf8ToModuleBytes(std::string_view utf8) {
  return Utf8ToModuleBytes(utf8, UseChinese.load());
}

}  // namespace nw
