// The search answers of a burst: one per virtual module, each with its own MAC, IP text and name.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/packet.h"

namespace nw::bench {

// Answer `index` (0-based): MAC 02:42:xx:xx:xx:xx with the index in the last four bytes,
// IP text 10.x.y.z from the index, name "BENCH-<index>".
ModulePacket BurstAnswer(std::uint32_t index);
std::vector<ModulePacket> BurstAnswers(std::uint32_t count);

}  // namespace nw::bench
