// Module names between the module's code page, named by the caller, and UTF-8.
#include "protocol/codepage.h"

#include <gtest/gtest.h>

namespace nw {
namespace {

// Checks conversion between UTF-8 and the Windows ANSI code pages a module name can use. It covers
// which Windows numbers map to a CodePage and how CodePageNumber, CodePageName and
// CodePageConverts agree with that map. Names in each page's script are converted both ways
// against given bytes, and text a page cannot hold makes Utf8ToModuleBytes return nullopt. Bytes
// that do not decode come back from ModuleBytesToUtf8 as replacement characters. kReplacement is
// the three-byte UTF-8 form of U+FFFD, which each bad byte is expected to become.
const std::string kReplacement = "\xEF\xBF\xBD";

// The Windows numbers of the ANSI code pages a module name can travel in, and no other.
TEST(CodePageTest, CodePagesByTheirWindowsNumbers) {
  // Each row pairs a Windows number with the page it must map to; rows with nullopt are numbers
  // that must be refused, among them 0 and 1249 and 1259 just outside the 1250–1258 run.
  const struct {
    unsigned number;
    std::optional<CodePage> page;
    const char* name;
  } cases[] = {
      {874, CodePage::kWindows874, "CP874"},
      {932, CodePage::kWindows932, "CP932"},
      {936, CodePage::kGbk, "GBK"},
      {949, CodePage::kWindows949, "CP949"},
      {950, CodePage::kWindows950, "CP950"},
      {1250, CodePage::kWindows1250, "CP1250"},
      {1251, CodePage::kWindows1251, "CP1251"},
      {1252, CodePage::kWindows1252, "CP1252"},
      {1253, CodePage::kWindows1253, "CP1253"},
      {1254, CodePage::kWindows1254, "CP1254"},
      {1255, CodePage::kWindows1255, "CP1255"},
      {1256, CodePage::kWindows1256, "CP1256"},
      {1257, CodePage::kWindows1257, "CP1257"},
      {1258, CodePage::kWindows1258, "CP1258"},
      {0, std::nullopt, ""},
      {437, std::nullopt, ""},
      {1249, std::nullopt, ""},
      {1259, std::nullopt, ""},
      {65001, std::nullopt, ""},
      {20127, std::nullopt, ""},
  };
  // Only rows with a page go on to the reverse checks, so the map is tested as one-to-one over the
  // accepted pages, and every accepted page must also report that it converts.
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageFromNumber(c.number), c.page) << c.number;
    if (!c.page) continue;
    EXPECT_EQ(CodePageNumber(*c.page), c.number);
    EXPECT_STREQ(CodePageName(*c.page), c.name);
    EXPECT_TRUE(CodePageConverts(*c.page)) << c.name;
  }
}

// A name in the local script of each code page: its bytes there, and back.
TEST(CodePageTest, LocalScriptsTravelAsTheirCodePagesBytes) {
  // One row checks both directions: the UTF-8 name must encode to exactly the given bytes, and
  // those bytes must decode back to the same UTF-8.
  const struct {
    CodePage page;
    std::string utf8;
    std::string bytes;
  } cases[] = {
      {CodePage::kWindows1251, "Иван", "\xC8\xE2\xE0\xED"},
      {CodePage::kWindows1253, "Ωμέγα", "\xD9\xEC\xDD\xE3\xE1"},
      {CodePage::kWindows1250, "Łódź", "\xA3\xF3\x64\x9F"},
      {CodePage::kWindows874, "ไทย", "\xE4\xB7\xC2"},
      {CodePage::kWindows932, "日本", "\x93\xFA\x96\x7B"},
      {CodePage::kWindows949, "한국", "\xC7\xD1\xB1\xB9"},
      {CodePage::kWindows950, "台灣", "\xA5\x78\xC6\x57"},
      {CodePage::kWindows1255, "שלום", "\xF9\xEC\xE5\xED"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToModuleBytes(c.utf8, c.page), c.bytes) << CodePageName(c.page);
    EXPECT_EQ(ModuleBytesToUtf8(c.bytes, c.page), c.utf8) << CodePageName(c.page);
  }
  // A character the page cannot hold fails the whole conversion with nullopt; nothing is
  // substituted on the way to the module.
  EXPECT_FALSE(Utf8ToModuleBytes("Иван", CodePage::kWindows1252).has_value());
  EXPECT_FALSE(Utf8ToModuleBytes("日本", CodePage::kWindows1251).has_value());
  // Decoding has no failure result: a byte the page leaves undefined becomes U+FFFD in the text
  // instead.
  EXPECT_EQ(ModuleBytesToUtf8("\x98", CodePage::kWindows1251), kReplacement)
      << "0x98 is undefined in Windows-1251";
}

TEST(CodePageTest, ModuleNamesRoundTripInTheirCodePage) {
  const std::string tenChinese = "一二三四五六七八九十";
  // Ten characters at two GBK bytes each give 10 × 2 = 20 bytes, so each character must be written
  // as one double-byte code.
  const auto gbk = Utf8ToModuleBytes(tenChinese, CodePage::kGbk);
  ASSERT_TRUE(gbk.has_value());
  EXPECT_EQ(gbk->size(), 20u);
  EXPECT_EQ(ModuleBytesToUtf8(*gbk, CodePage::kGbk), tenChinese);

  const auto latin = Utf8ToModuleBytes("Café €", CodePage::kWindows1252);
  ASSERT_TRUE(latin.has_value());
  // The accented letter and the euro sign each become one byte, while the ASCII letters and the
  // space stay as they are.
  EXPECT_EQ(*latin, "Caf\xE9 \x80");
  EXPECT_EQ(ModuleBytesToUtf8(*latin, CodePage::kWindows1252), "Café €");

  EXPECT_FALSE(Utf8ToModuleBytes("一", CodePage::kWindows1252).has_value())
      << "no place in Windows-1252";
  // Input that is not valid UTF-8 is refused rather than passed through to the module.
  EXPECT_FALSE(Utf8ToModuleBytes("\xFF\xFE", CodePage::kGbk).has_value()) << "not UTF-8";
  // An empty name converts to an empty byte string that has a value, not to nullopt.
  EXPECT_EQ(Utf8ToModuleBytes("", CodePage::kGbk), "");
}

// The same bytes read as the code page the caller names, whatever the user's language.
TEST(CodePageTest, TheCallersCodePageDecides) {
  // The two bytes are one character in GBK but two in Windows-1252, so only the CodePage argument
  // decides the result; each page is also checked in the other direction.
  const std::string bytes = "\xB1\xC3";
  EXPECT_EQ(ModuleBytesToUtf8(bytes, CodePage::kGbk), "泵");
  EXPECT_EQ(ModuleBytesToUtf8(bytes, CodePage::kWindows1252), "±Ã");
  EXPECT_EQ(Utf8ToModuleBytes("±Ã", CodePage::kWindows1252), bytes);
  EXPECT_EQ(Utf8ToModuleBytes("泵", CodePage::kGbk), bytes);
}

// Bytes that do not decode show as U+FFFD, one each; the rest as they are.
TEST(CodePageTest, UndecodableBytesShowAsReplacementCharacters) {
  std::string manyBad;
  std::string manyShown;
  // Twenty-one bad bytes must give twenty-one replacements, so a long run is neither merged into
  // one replacement nor cut short.
  for (int i = 0; i < 21; ++i) {
    manyBad += '\x81';
    manyShown += kReplacement;
  }
  // Bad bytes sit at the start, middle and end among good ones; a single 0xB0 with nothing after
  // it cannot complete a GBK character, and a bad byte must not swallow the valid GBK pair that
  // follows it.
  const struct {
    CodePage page;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {CodePage::kWindows1252,
       "A\x81"
       "B",
       "A" + kReplacement + "B"},
      {CodePage::kWindows1252, "\x81\x8D\x8F\x90\x9D",
       kReplacement + kReplacement + kReplacement + kReplacement + kReplacement},
      {CodePage::kWindows1252, manyBad, manyShown},
      {CodePage::kWindows1252,
       "\x81"
       "Caf\xE9",
       kReplacement + "Café"},
      {CodePage::kGbk, std::string("\xB0", 1), kReplacement},
      {CodePage::kGbk, "\xB1\xC3\xFF", "泵" + kReplacement},
      {CodePage::kGbk,
       "\xFF\xB1\xC3"
       "A",
       kReplacement + "泵A"},
      {CodePage::kGbk, "plain ASCII", "plain ASCII"},
  };
  // Text that decodes cleanly, such as plain ASCII under GBK, must come back unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(ModuleBytesToUtf8(c.bytes, c.page), c.shown)
        << CodePageName(c.page) << " " << c.bytes;
  }
}

}  // namespace
}  // namespace nw
