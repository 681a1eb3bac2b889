// The text catalogue, the choice of language and the one UTF-8 cutter.
#include <gtest/gtest.h>

#include "dialog/text_catalogue.h"
#include "protocol/utf8.h"

namespace nw {
namespace {

TEST(TextTest, OnlySimplifiedChineseLocalesChooseChinese) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    bool chinese;
  } cases[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", true},
      {nullptr, nullptr, "zh_CN", true},
      {nullptr, nullptr, "zh_CN.GBK@x", true},
      {nullptr, nullptr, "zh_TW.UTF-8", false},
      {nullptr, nullptr, "zh_HK.UTF-8", false},
      {nullptr, nullptr, "zh", false},
      {nullptr, nullptr, "en_US.UTF-8", false},
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "zh_CN.UTF-8", false},
      {"", "zh_CN.UTF-8", "en_US", true},
      {"", "", "zh_CN.UTF-8", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleIsSimplifiedChinese(c.lcAll, c.lcMessages, c.lang), c.chinese)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(TextTest, EveryTextExistsInBothLanguages) {
  for (int i = 0; i < static_cast<int>(TextId::kCount); ++i) {
    const auto id = static_cast<TextId>(i);
    EXPECT_NE(std::string(Text(id, false)), "") << i;
    EXPECT_NE(std::string(Text(id, true)), "") << i;
  }
  EXPECT_STREQ(Text(TextId::SearchCompleted, true), "设备搜索完成!");
  EXPECT_STREQ(Text(TextId::AboutMenuItem, false), "关于 Talmira(&A)...");
}

TEST(TextTest, TheGlobalLanguageChoosesTheText) {
  UseChinese = true;
  EXPECT_STREQ(Text(TextId::SaveFailed), "保存失败");
  UseChinese = false;
  EXPECT_STREQ(Text(TextId::SaveFailed), "Save failed");
}

TEST(CutUtf8Test, CutsAtTheLimitWithoutSplittingACharacter) {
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
  for (const auto& c : cases) {
    EXPECT_EQ(CutUtf8(c.text, c.limit), c.cut) << c.text << " / " << c.limit;
  }
}

}  // namespace
}  // namespace nw
