// The text catalogue, the choice of language and the one UTF-8 cutter.
#include <gtest/gtest.h>

#include "protocol/utf8.h"
#include "text/system_locale.h"
#include "text/text_catalogue.h"

namespace nw {
namespace {

// LC_ALL wins when it is set and non-empty, so "C" forces English over a Chinese LANG. An empty
// LC_ALL falls through to LC_MESSAGES, and then to LANG.
TEST(TextTest, OnlySimplifiedChineseLocalesChooseChinese) {
  constexpr Language zh = Language::kSimplifiedChinese;
  constexpr Language en = Language::kEnglish;
  struct Case {
    // A null pointer stands for an unset variable.
    const char *lcAll, *lcMessages, *lang;
    Language language;
  } cases[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", zh}, {nullptr, nullptr, "zh_CN", zh},
      {nullptr, nullptr, "zh_CN.GBK@x", zh}, {nullptr, nullptr, "zh_TW.UTF-8", en},
      {nullptr, nullptr, "zh_HK.UTF-8", en}, {nullptr, nullptr, "zh", en},
      {nullptr, nullptr, "en_US.UTF-8", en}, {nullptr, nullptr, nullptr, en},
      {"C", nullptr, "zh_CN.UTF-8", en},     {"", "zh_CN.UTF-8", "en_US", zh},
      {"", "", "zh_CN.UTF-8", zh},
  };
  for (const Case& c : cases) {
    // Only the zh_CN territory picks Chinese, with any codeset or modifier; bare "zh", zh_TW,
    // zh_HK and an unset locale all get English.
    EXPECT_EQ(LocaleLanguage(c.lcAll, c.lcMessages, c.lang), c.language)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(TextTest, EveryTextExistsInBothLanguages) {
  // Ids are taken as running from 0 up to kCount, so every entry of the catalogue is checked in
  // both languages.
  for (int i = 0; i < static_cast<int>(TextId::kCount); ++i) {
    const auto id = static_cast<TextId>(i);
    EXPECT_NE(std::string(Text(id, Language::kEnglish)), "") << i;
    EXPECT_NE(std::string(Text(id, Language::kSimplifiedChinese)), "") << i;
  }
  // A spot check that the Chinese entry is the expected string and not an English fallback.
  EXPECT_STREQ(Text(TextId::SearchCompleted, Language::kSimplifiedChinese), "设备搜索完成!");
  EXPECT_STREQ(Text(TextId::AboutMenuItem, Language::kEnglish), "关于 Talmira(&A)...");
}

TEST(TextTest, TheLanguagePassedInChoosesTheText) {
  EXPECT_STREQ(Text(TextId::SaveFailed, Language::kSimplifiedChinese), "保存失败");
  EXPECT_STREQ(Text(TextId::SaveFailed, Language::kEnglish), "Save failed");
}

// Windows: the ANSI code page when it is one a module name can travel in; otherwise the
// language's (an ANSI code page of UTF-8 or one no module uses). Linux passes no ANSI page.
TEST(TextTest, TheModuleCodePageFollowsTheAnsiCodePageThenTheLanguage) {
  constexpr Language zh = Language::kSimplifiedChinese;
  constexpr Language en = Language::kEnglish;
  // ansi is the Windows ANSI code page number, and page is the code page module names are
  // converted with.
  const struct {
    unsigned ansi;
    Language language;
    CodePage page;
  } cases[] = {
      {1251, en, CodePage::kWindows1251},  {1251, zh, CodePage::kWindows1251},
      {932, en, CodePage::kWindows932},    {949, en, CodePage::kWindows949},
      {950, zh, CodePage::kWindows950},    {874, en, CodePage::kWindows874},
      {1250, en, CodePage::kWindows1250},  {1258, en, CodePage::kWindows1258},
      {936, en, CodePage::kGbk},           {1252, zh, CodePage::kWindows1252},
      {65001, en, CodePage::kWindows1252}, {65001, zh, CodePage::kGbk},
      {437, en, CodePage::kWindows1252},   {1249, zh, CodePage::kGbk},
      {1259, en, CodePage::kWindows1252},
  };
  // Known pages are kept even against the language (1252 with Chinese stays 1252), and 936 maps to
  // kGbk. UTF-8 (65001) and pages that are not in the list (437, 1249, 1259) fall back to the
  // language's page.
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiOrLanguageCodePage(c.ansi, c.language), c.page) << c.ansi;
  }
  // The fallbacks are GBK for Chinese and Windows-1252 for English.
  EXPECT_EQ(LanguageCodePage(zh), CodePage::kGbk);
  EXPECT_EQ(LanguageCodePage(en), CodePage::kWindows1252);
}

TEST(CutUtf8Test, CutsAtTheLimitWithoutSplittingACharacter) {
  // limit counts bytes, not characters.
  const struct {
    std::string text;
    std::size_t limit;
    std::string cut;
  } cases[] = {
      {"abc", 5, "abc"}, {"abc", 3, "abc"}, {"abcd", 3, "abc"}, {"", 0, ""},
      {"abc", 0, ""},    {"a中", 3, "a"},  // the three bytes of 中 do not fit in two
      {"a中", 4, "a中"}, {"中文", 5, "中"}, {"a😀b", 4, "a"},  // four-byte character
      {"a😀b", 5, "a😀"},  {"é", 1, ""},
  };
  // Whole characters are kept while they fit. "中文" at 5 bytes keeps only the first 3-byte
  // character, "a😀b" at 4 keeps "a" because the emoji needs bytes 2 to 5, and the two-byte "é" at
  // limit 1 gives an empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(CutUtf8(c.text, c.limit), c.cut) << c.text << " / " << c.limit;
  }
}

}  // namespace
}  // namespace nw
