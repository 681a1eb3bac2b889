/*
 * Reorders adapters in place, moving loopback ones behind the rest while keeping their order.
 */
#include <algorithm>

#include "adapters.h"

namespace nw {

void ListLoopbackLast(std::vector<NetworkAdapter>& adapters) {
  std::stable_partition(adapters.begin(), adapters.end(),
                        [](const NetworkAdapter& a) { return !a.loopback; });
}

}  // namespace nw
