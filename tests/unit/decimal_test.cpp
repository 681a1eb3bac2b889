// The one reader of unsigned decimal numbers, under each of its rules.
#include "protocol/decimal.h"

#include <gtest/gtest.h>

namespace nw {
namespace {

// Checks ReadUnsignedDecimal under its three rules against one table of texts. kNumberBox and
// kArgument return nullopt for anything but plain digits and differ only on whitespace: the number
// box allows blanks around the digits, the argument allows none. kProfile always gives a number.
// It skips leading blanks, reads the leading digits, stops at the first non-digit, gives 0 when no
// digit leads or a minus sign comes first, and clamps overflow to 4294967295.
constexpr std::optional<std::uint32_t> kNothing;

TEST(DecimalTest, EachRuleReadsItsOwnWay) {
  // The row with an embedded NUL shows the text is read by its length, not up to the first zero
  // byte: kProfile stops at the NUL and gives 1, and the other two rules fail.
  const struct {
    std::string text;
    std::optional<std::uint32_t> numberBox, argument;
    std::uint32_t profile;
  } cases[] = {
      {"0", 0, 0, 0},
      {"60000", 60000, 60000, 60000},
      {"007", 7, 7, 7},
      {"4294967295", 4294967295u, 4294967295u, 4294967295u},
      {"4294967296", kNothing, kNothing, 4294967295u},
      {"99999999999999999999", kNothing, kNothing, 4294967295u},
      {"", kNothing, kNothing, 0},
      {"   ", kNothing, kNothing, 0},
      {" 80", 80, kNothing, 80},
      {"80 ", 80, kNothing, 80},
      {"\t80\n", 80, kNothing, 80},
      {"8 0", kNothing, kNothing, 8},
      {"+5", kNothing, kNothing, 5},
      {"-5", kNothing, kNothing, 0},
      {"-0", kNothing, kNothing, 0},
      {" -7", kNothing, kNothing, 0},
      {"- 3", kNothing, kNothing, 0},
      {"12a", kNothing, kNothing, 12},
      {"a12", kNothing, kNothing, 0},
      {"0x10", kNothing, kNothing, 0},
      {"3.9", kNothing, kNothing, 3},
      {"１２", kNothing, kNothing, 0},  // full-width digits are not digits
      {std::string("1\0"
                   "2",
                   3),
       kNothing, kNothing, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(ReadUnsignedDecimal(c.text, DecimalRule::kNumberBox), c.numberBox);
    EXPECT_EQ(ReadUnsignedDecimal(c.text, DecimalRule::kArgument), c.argument);
    EXPECT_EQ(ReadUnsignedDecimal(c.text, DecimalRule::kProfile), c.profile);
  }
}

}  // namespace
}  // namespace nw
