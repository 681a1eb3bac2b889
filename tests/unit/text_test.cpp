#include <gtest/gtest.h>

#include "protocol/codepage.h"
#include "protocol/status_report.h"
#include "protocol/text_catalogue.h"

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

TEST(StatusTest, PrefixThenMessageCutToTheBufferOnACharacterBoundary) {
  UseChinese = false;
  EXPECT_EQ(ComposeStatus(""), "Operation status:");
  EXPECT_EQ(ComposeStatus("100% %s %n"), "Operation status:100% %s %n") << "never a format";
  UseChinese = true;
  EXPECT_EQ(ComposeStatus("复位成功!"), "操作状态:复位成功!");
  std::string many;
  for (int i = 0; i < 400; ++i) many += "接";
  const std::string cut = ComposeStatus(many);
  const std::size_t prefix = std::string("操作状态:").size();
  UseChinese = false;
  EXPECT_LE(cut.size(), kStatusBufferSize - 1);
  EXPECT_GT(cut.size(), kStatusBufferSize - 4);
  EXPECT_EQ((cut.size() - prefix) % 3, 0u) << "a character was split";
  EXPECT_EQ(FormatErrorReport("bind", 98), "bind error : 98");
}

TEST(CodePageTest, ModuleNamesRoundTripInTheLanguagesCodePage) {
  const std::string tenChinese = "一二三四五六七八九十";
  const auto gbk = Utf8ToModuleBytes(tenChinese, true);
  ASSERT_TRUE(gbk.has_value());
  EXPECT_EQ(gbk->size(), 20u);
  EXPECT_EQ(ModuleBytesToUtf8(*gbk, true), tenChinese);

  const auto latin = Utf8ToModuleBytes("Café €", false);
  ASSERT_TRUE(latin.has_value());
  EXPECT_EQ(*latin, "Caf\xE9 \x80");
  EXPECT_EQ(ModuleBytesToUtf8(*latin, false), "Café €");

  EXPECT_FALSE(Utf8ToModuleBytes("一", false).has_value()) << "no place in Windows-1252";
  EXPECT_FALSE(Utf8ToModuleBytes("\xFF\xFE", true).has_value()) << "not UTF-8";
  // Bytes that do not decode are shown as U+FFFD, the rest as they are.
  EXPECT_EQ(ModuleBytesToUtf8("A\x81"
                              "B",
                              false),
            "A\xEF\xBF\xBD"
            "B");
  EXPECT_EQ(ModuleBytesToUtf8(std::string("\xB0", 1), true), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace nw
