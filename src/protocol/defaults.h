// The values a front end starts with when nothing else is given: the communication ports, the
// receive timeout and the limits of a batch of many modules.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace nw {

inline constexpr std::uint16_t kDefaultLocalPort = 60000;   // the tool's own port
inline constexpr std::uint16_t kDefaultDevicePort = 50000;  // the modules' port
inline constexpr std::chrono::milliseconds kDefaultReceiveTimeout{1000};
inline constexpr std::size_t kDefaultMaxOutstanding = 64;  // requests in flight at most
inline constexpr int kDefaultRequestsPerSecond = 2000;

}  // namespace nw
