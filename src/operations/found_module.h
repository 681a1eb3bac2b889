// One answer to a search, as received.
#pragma once

#include <string>

#include "protocol/packet.h"

namespace nw {

// The texts are the module's bytes.
struct FoundModule {
  MacAddress mac{};
  std::string ip{};
  std::string name{};
  bool operator==(const FoundModule&) const = default;
};

}  // namespace nw
