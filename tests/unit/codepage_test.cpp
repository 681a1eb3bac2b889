// Module names between the module's code page, named by the caller, and UTF-8.
#include "protocol/codepage.h"

#include <gtest/gtest.h>

namespace nw {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(CodePageTest, TheLanguageNamesTheModuleCodePage) {
  EXPECT_EQ(ModuleCodePage(true), CodePage::kGbk);
  EXPECT_EQ(ModuleCodePage(false), CodePage::kWindows1252);
  EXPECT_STREQ(CodePageName(CodePage::kGbk), "GBK");
  EXPECT_STREQ(CodePageName(CodePage::kWindows1252), "CP1252");
}

TEST(CodePageTest, ModuleNamesRoundTripInTheirCodePage) {
  const std::string tenChinese = "一二三四五六七八九十";
  const auto gbk = Utf8ToModuleBytes(tenChinese, CodePage::kGbk);
  ASSERT_TRUE(gbk.has_value());
  EXPECT_EQ(gbk->size(), 20u);
  EXPECT_EQ(ModuleBytesToUtf8(*gbk, CodePage::kGbk), tenChinese);

  const auto latin = Utf8ToModuleBytes("Café €", CodePage::kWindows1252);
  ASSERT_TRUE(latin.has_value());
  EXPECT_EQ(*latin, "Caf\xE9 \x80");
  EXPECT_EQ(ModuleBytesToUtf8(*latin, CodePage::kWindows1252), "Café €");

  EXPECT_FALSE(Utf8ToModuleBytes("一", CodePage::kWindows1252).has_value())
      << "no place in Windows-1252";
  EXPECT_FALSE(Utf8ToModuleBytes("\xFF\xFE", CodePage::kGbk).has_value()) << "not UTF-8";
  EXPECT_EQ(Utf8ToModuleBytes("", CodePage::kGbk), "");
}

// The same bytes read as the code page the caller names, whatever the user's language.
TEST(CodePageTest, TheCallersCodePageDecides) {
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
  for (int i = 0; i < 21; ++i) {
    manyBad += '\x81';
    manyShown += kReplacement;
  }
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
  for (const auto& c : cases) {
    EXPECT_EQ(ModuleBytesToUtf8(c.bytes, c.page), c.shown)
        << CodePageName(c.page) << " " << c.bytes;
  }
}

}  // namespace
}  // namespace nw
