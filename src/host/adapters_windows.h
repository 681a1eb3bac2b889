// The Windows adapter list, with the IP Helper query replaceable so tests can feed it records.
#pragma once

#ifdef _WIN32

// winsock2.h must come before the headers that would pull in the old winsock.h.
#include <winsock2.h>
// Then the IP Helper declarations.
#include <iphlpapi.h>

#include <functional>
#include <optional>
#include <vector>

#include "adapters.h"

namespace nw {

// GetAdaptersInfo's shape: fills the buffer or reports the size it needs.
using AdaptersInfoQuery = std::function<ULONG(IP_ADAPTER_INFO* buffer, ULONG* size)>;

// The first buffer holds one 32-bit adapter record, as the list has always been asked for.
inline constexpr ULONG kFirstAdapterBufferSize = 640;

// Asks twice: into the 640-byte buffer, then (after ERROR_BUFFER_OVERFLOW) into one of the size
// the platform reported. Only the second answer counts; nothing when it is not success.
std::optional<std::vector<NetworkAdapter>> ListNetworkAdapters(const AdaptersInfoQuery& query);

// One record as the adapter list shows it: description (as UTF-8), first IPv4 address, MAC,
// adapter name and index.
NetworkAdapter AdapterFromRecord(const IP_ADAPTER_INFO& record);

}  // namespace nw

#endif
