/*
 * Builds the search answers the burst sender plays back: each starts as an ordinary search
 * request, has its command byte turned into the reply code, then gets a MAC, IP text and name
 * derived from its index. BurstAnswers calls it for indices 0 to count-1 in order.
 */
#include "burst_answers.h"

#include <cstdio>
#include <cstring>

namespace nw::bench {

ModulePacket BurstAnswer(std::uint32_t index) {
  ModulePacket p = BuildRequest(CMD_SEARCH);
  p.bytes[offset::kCommand] = CMD_SEARCH | REPLY_BIT;
  const MacAddress mac{0x02,
                       0x42,
                       static_cast<std::uint8_t>(index >> 24),
                       static_cast<std::uint8_t>(index >> 16),
                       static_cast<std::uint8_t>(index >> 8),
                       static_cast<std::uint8_t>(index)};
  std::memcpy(&p.bytes[offset::kMac], mac.data(), mac.size());
  // IP text, NUL, name text, NUL: the body of a search answer.
  char body[64];
  const int ipLength = std::snprintf(body, sizeof body, "10.%u.%u.%u", (index >> 16) & 0xFF,
                                     (index >> 8) & 0xFF, index & 0xFF);
  const int nameLength =
      std::snprintf(body + ipLength + 1, sizeof body - ipLength - 1, "BENCH-%06u", index);
  std::memcpy(&p.bytes[offset::kBody], body, static_cast<std::size_t>(ipLength + 1 + nameLength));
  return p;
}

std::vector<ModulePacket> BurstAnswers(std::uint32_t count) {
  std::vector<ModulePacket> answers;
  answers.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) answers.push_back(BurstAnswer(i));
  return answers;
}

}  // namespace nw::bench
