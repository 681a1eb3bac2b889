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
unsigned CodePageNumber(CodePage page) { return page == CodePage::kGbk ? 936 : 1252; }

// Windows-1252 leaves five bytes undefined. Windows maps them to C1 controls; they count as bytes
// that do not decode, as they do everywhere else.
bool UndefinedIn1252(unsigned char b) {
  return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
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
    std::optional<std::wstring> piece;
    if (!(codePage == 1252 && UndefinedIn1252(b))) piece = Widen(bytes.substr(i, length), codePage);
    if (piece) {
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
    return (page == CodePage::kGbk ? 2 : 0) + (toUtf8 ? 1 : 0);
  }
  std::array<iconv_t, 4> open_{kNone, kNone, kNone, kNone};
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
  const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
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
  out.resize(out.size() - outLeft);
  return out;
}
#endif

}  // namespace

CodePage ModuleCodePage(bool chinese) { return chinese ? CodePage::kGbk : CodePage::kWindows1252; }

const char* CodePageName(CodePage page) { return page == CodePage::kGbk ? "GBK" : "CP1252"; }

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
  if (!wide) return std::nullopt;
  std::optional<std::string> bytes = Narrow(*wide, CodePageNumber(page));
  if (bytes && page == CodePage::kWindows1252 &&
      std::any_of(bytes->begin(), bytes->end(),
                  [](char c) { return UndefinedIn1252(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  return bytes;
#else
  std::string out;
  std::size_t consumed = 0;
  if (!Convert(page, false, utf8, out, consumed)) return std::nullopt;
  return out;
#endif
}

}  // namespace nw
