/*
 * Reads unsigned decimal text by one of three rules: strict digits with or without trimmed blanks,
 * or a lenient profile reading that clamps.
 */
#include "decimal.h"

#include <algorithm>

namespace nw {
namespace {

// The largest uint32_t; both readers compare against it in 64 bits, so one more digit never wraps.
constexpr std::uint64_t kMax = 0xFFFFFFFFu;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Digits only, at most kMax.
std::optional<std::uint32_t> Digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // 4294967296 passes kMax on its last digit and fails; 4294967295 is kept.
    if (value > kMax) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t Profile(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // A sign is read once; a minus later zeroes the whole result, so "-5" gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Clamped per digit, so "99999999999" gives 4294967295 and any further digits stay there.
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[i] - '0'), kMax);
  }
  return negative ? 0 : static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::uint32_t> ReadUnsignedDecimal(std::string_view text, DecimalRule rule) {
  switch (rule) {
    case DecimalRule::kNumberBox:
      return Digits(TrimBlanks(text));
    case DecimalRule::kArgument:
      return Digits(text);
    case DecimalRule::kProfile:
      return Profile(text);
  }
  return std::nullopt;
}

}  // namespace nw
