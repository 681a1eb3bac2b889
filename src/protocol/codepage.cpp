#include "codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace nw {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

#ifdef _WIN32
// The single-byte code pages leave some bytes undefined (five in Windows-1252, 0x98 in
// Windows-1251). Windows maps them to C1 controls; they count as bytes that do not decode, as
// they do everywhere else.
bool IsC1Control(wchar_t c) { return c >= 0x80 && c <= 0x9F; }
bool HasC1Control(const std::wstring& wide) {
  return std::any_of(wide.begin(), wide.end(), IsC1Control);
}

// The whole text or nothing: a byte that does not decode fails it.
std::optional<std::wstring> Widen(std::string_view text, unsigned codePage) {
  if (text.empty()) return std::wstring{};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n);
  return wide;
}

// The whole text or nothing: a character without a place in the code page fails it.
std::optional<std::string> Narrow(const std::wstring& wide, unsigned codePage) {
  if (wide.empty()) return std::string{};
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* defaultFlag = utf8 ? nullptr : &usedDefault;
  const int size = static_cast<int>(wide.size());
  const int n =
      WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, defaultFlag);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// Decodes character by character so that a byte that does not decode becomes U+FFFD and the
// rest still shows.
std::wstring DecodeWithReplacement(std::string_view bytes, unsigned codePage) {
  std::wstring wide;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool pair = IsDBCSLeadByteEx(codePage, b) && i + 1 < bytes.size();
    const std::size_t length = pair ? 2 : 1;
    std::optional<std::wstring> piece = Widen(bytes.substr(i, length), codePage);
    if (piece && !HasC1Control(*piece)) {
      wide += *piece;
      i += length;
    } else {
      wide += L'\xFFFD';
      i += 1;
    }
  }
  return wide;
}
#else
// One converter per direction and code page for each thread: opening one costs far more than a
// conversion, and a burst of answers converts thousands of names.
class Converters {
 public:
  ~Converters() {
    for (iconv_t cd : open_) {
      if (cd != kNone) iconv_close(cd);
    }
  }
  // Nothing (kNone) when the platform has no such converter.
  iconv_t Get(CodePage page, bool toUtf8) {
    iconv_t& cd = open_[Slot(page, toUtf8)];
    if (cd == kNone) {
      cd = toUtf8 ? iconv_open("UTF-8", CodePageName(page))
                  : iconv_open(CodePageName(page), "UTF-8");
    } else {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    }
    return cd;
  }

  // iconv's documented failure value.
  static inline const iconv_t kNone =
      reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

 private:
  static std::size_t Slot(CodePage page, bool toUtf8) {
    const auto at = std::find(kModuleCodePages.begin(), kModuleCodePages.end(), page);
    return static_cast<std::size_t>(at - kModuleCodePages.begin()) * 2 + (toUtf8 ? 1 : 0);
  }
  std::array<iconv_t, kModuleCodePages.size()* 2> open_ = AllNone();

  static std::array<iconv_t, kModuleCodePages.size() * 2> AllNone() {
    std::array<iconv_t, kModuleCodePages.size() * 2> none;
    none.fill(kNone);
    return none;
  }
};

// Converts the whole input or fails at the first byte that does not convert. `failedAt` gets the
// number of input bytes consumed before the failure.
bool Convert(CodePage page, bool toUtf8, std::string_view in, std::string& out,
             std::size_t& failedAt) {
  thread_local Converters converters;
  out.clear();
  failedAt = 0;
  iconv_t cd = converters.Get(page, toUtf8);
  if (cd == Converters::kNone) return false;
  out.resize(in.size() * 4 + 16);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // A converter that holds back the last character (Windows-1255, 1258) gives it up here.
  if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.resize(out.size() - outLeft);
  failedAt = in.size() - inLeft;
  return r != static_cast<std::size_t>(-1);
}

// One pass over the bytes: a byte that does not decode becomes U+FFFD and the conversion goes on
// after it, in the same buffer.
std::string DecodeWithReplacement(std::string_view in, CodePage page) {
  thread_local Converters converters;
  iconv_t cd = converters.Get(page, true);
  // Each byte gives at most three UTF-8 bytes, a replacement included.
  std::string out(in.size() * 3 + 4, '\0');
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (cd != Converters::kNone &&
        iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
      break;
    }
    if (outLeft < kReplacement.size()) break;  // cannot happen: the buffer fits every byte
    std::memcpy(outPtr, kReplacement.data(), kReplacement.size());
    outPtr += kReplacement.size();
    outLeft -= kReplacement.size();
    ++inPtr;
    --inLeft;
    if (cd != Converters::kNone) iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Windows-1255 and 1258 hold back a letter that a combining mark may follow: flush it.
  if (cd != Converters::kNone) iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.resize(out.size() - outLeft);
  return out;
}
#endif

}  // namespace

std::optional<CodePage> CodePageFromNumber(unsigned number) {
  for (const CodePage page : kModuleCodePages) {
    if (CodePageNumber(page) == number) return page;
  }
  return std::nullopt;
}

const char* CodePageName(CodePage page) {
  switch (page) {
    case CodePage::kWindows874:
      return "CP874";
    case CodePage::kWindows932:
      return "CP932";
    case CodePage::kGbk:
      return "GBK";
    case CodePage::kWindows949:
      return "CP949";
    case CodePage::kWindows950:
      return "CP950";
    case CodePage::kWindows1250:
      return "CP1250";
    case CodePage::kWindows1251:
      return "CP1251";
    case CodePage::kWindows1252:
      return "CP1252";
    case CodePage::kWindows1253:
      return "CP1253";
    case CodePage::kWindows1254:
      return "CP1254";
    case CodePage::kWindows1255:
      return "CP1255";
    case CodePage::kWindows1256:
      return "CP1256";
    case CodePage::kWindows1257:
      return "CP1257";
    case CodePage::kWindows1258:
      return "CP1258";
  }
  return "?";
}

bool CodePageConverts(CodePage page) {
#ifdef _WIN32
  return IsValidCodePage(CodePageNumber(page)) != 0;
#else
  thread_local Converters converters;
  return converters.Get(page, true) != Converters::kNone &&
         converters.Get(page, false) != Converters::kNone;
#endif
}

std::string ModuleBytesToUtf8(std::string_view bytes, CodePage page) {
  // ASCII reads the same in both module code pages and in UTF-8. Search answers are nearly
  // always ASCII, and a burst of them should not cost a converter per text.
  if (std::all_of(bytes.begin(), bytes.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(bytes);
  }
#ifdef _WIN32
  return Narrow(DecodeWithReplacement(bytes, CodePageNumber(page)), CP_UTF8).value_or("");
#else
  return DecodeWithReplacement(bytes, page);
#endif
}

std::optional<std::string> Utf8ToModuleBytes(std::string_view utf8, CodePage page) {
#ifdef _WIN32
  const std::optional<std::wstring> wide = Widen(utf8, CP_UTF8);
  if (!wide || HasC1Control(*wide)) return std::nullopt;
  return Narrow(*wide, CodePageNumber(page));
#else
  std::string out;
  std::size_t consumed = 0;
  if (!Convert(page, false, utf8, out, consumed)) return std::nullopt;
  return out;
#endif
}

}  // namespace nw
