// Pure pieces of the window: the minimised icon's place, centring, the template's entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dialog_entries.h"
#include "window_geometry.h"

namespace nw::win32 {
namespace {

// Client size, icon size, and the icon's expected top-left corner inside the client area.
struct IconCase {
  SIZE client;
  SIZE icon;
  POINT expected;
};

// Every expected value equals (client − icon + 1) / 2 with division that truncates toward zero.
// For 160×28 with a 32×32 icon, y is (28 − 32 + 1) / 2 = −3 / 2 = −1, where rounding down would
// give −2.
TEST(CentredIconOrigin, SignedDivisionRoundingTowardZero) {
  const IconCase cases[] = {
      {{0, 0}, {32, 32}, {-15, -15}},   // the written example
      {{160, 28}, {32, 32}, {64, -1}},  // (-3) / 2 is -1
      {{33, 34}, {32, 32}, {1, 1}},    {{100, 100}, {48, 16}, {26, 42}},
      {{1, 0}, {32, 32}, {-15, -15}},  // (-30) / 2 and (-31) / 2
  };
  for (const IconCase& c : cases) {
    const POINT at = CentredIconOrigin(c.client, c.icon);
    EXPECT_EQ(at.x, c.expected.x) << c.client.cx << "x" << c.client.cy;
    EXPECT_EQ(at.y, c.expected.y) << c.client.cx << "x" << c.client.cy;
  }
}

struct CentreCase {
  const char* what;
  RECT over;
  SIZE size;
  RECT area;
  POINT expected;
};

// Expected values are the centre of `over` less half of `size`, kept inside `area`. "off the
// bottom right": x = 1300 − 150 = 1150, limited to 1280 − 300 = 980; y = 1050 − 100 = 950, limited
// to 1024 − 200 = 824.
TEST(CentredOver, CentresAndStaysInTheWorkArea) {
  const RECT screen = {0, 0, 1280, 1024};
  const CentreCase cases[] = {
      {"centred", {100, 100, 700, 600}, {200, 100}, screen, {300, 300}},
      {"off the left edge", {-300, 100, 100, 300}, {300, 100}, screen, {0, 150}},
      {"off the bottom right", {1200, 1000, 1400, 1100}, {300, 200}, screen, {980, 824}},
      {"larger than the area", {0, 0, 100, 100}, {1400, 1100}, screen, {0, 0}},
  };
  for (const CentreCase& c : cases) {
    const POINT at = CentredOver(c.over, c.size, c.area);
    EXPECT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_EQ(at.y, c.expected.y) << c.what;
  }
}

// Builds one entry: three little-endian 16-bit words (control, message, length), two zero bytes,
// then `length` bytes of text, zero-padded when the text is shorter than `length`.
std::vector<unsigned char> Record(unsigned control, unsigned message, const std::string& text,
                                  std::size_t length) {
  std::vector<unsigned char> b(8 + length, 0);
  const unsigned words[] = {control, message, static_cast<unsigned>(length)};
  for (std::size_t i = 0; i < 3; ++i) {
    b[2 * i] = static_cast<unsigned char>(words[i] & 0xFF);
    b[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
  }
  // At most `length` bytes are copied, so "ABC" with length 3 gets no terminating zero and the
  // vector keeps 8 + `length` bytes.
  std::copy_n(text.begin(), std::min(text.size(), length), b.begin() + 8);
  return b;
}

std::vector<unsigned char> Join(std::vector<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct EntriesCase {
  const char* what;
  std::vector<unsigned char> bytes;
  std::vector<std::string> texts;
};

// A zero control word stops parsing even when a record follows it. A header whose length runs past
// the buffer, or one shorter than eight bytes, ends the list quietly while keeping the entries
// read before it.
TEST(ParseDialogEntries, ReadsUntilTheEndMarkerOrWhatNoLongerFits) {
  const std::vector<unsigned char> end = {0, 0};
  const EntriesCase cases[] = {
      {"two and the end",
       Join({Record(1000, 0x143, "TCP_Server", 11), Record(1000, 0x143, "UDP", 4), end}),
       {"TCP_Server", "UDP"}},
      {"nothing after the end marker", Join({end, Record(1000, 0x143, "X", 2)}), {}},
      {"no end marker", Record(1000, 0x143, "AB", 3), {"AB"}},
      {"length past the end",
       Join({Record(1000, 0x143, "AB", 3), {0xE8, 0x03, 0x43, 0x01, 50, 0, 0, 0, 'Z'}}),
       {"AB"}},
      {"header cut short", Join({Record(1000, 0x143, "AB", 3), {0xE8, 0x03, 0x43}}), {"AB"}},
      {"text without its zero", Record(1000, 0x143, "ABC", 3), {"ABC"}},
      {"empty", {}, {}},
  };
  for (const EntriesCase& c : cases) {
    std::vector<std::string> texts;
    // Every record built here uses the same control and message, so each parsed entry is checked
    // against them and only the texts differ between cases.
    for (const DialogEntry& e : ParseDialogEntries(c.bytes.data(), c.bytes.size())) {
      EXPECT_EQ(e.control, 1000) << c.what;
      EXPECT_EQ(e.message, 0x143u) << c.what;
      texts.push_back(e.text);
    }
    EXPECT_EQ(texts, c.texts) << c.what;
  }
}

}  // namespace
}  // namespace nw::win32
