/*
 * Turns the platform's adapter records into NetworkAdapter entries. The query is passed in as a
 * parameter, so the records need not come from the platform. ListNetworkAdapters sizes a buffer,
 * calls the query, follows the records' Next chain and moves loopback adapters last.
 * AdapterFromRecord converts one record, reading each fixed-size text field without relying on a
 * terminator.
 */
#include "adapters_windows.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace nw {
namespace {

// Text from a fixed-size field that may lack its terminating NUL.
std::string FieldText(const char* field, std::size_t size) {
  // strnlen stops at the field size, so a field filled to its end yields all of its bytes.
  return std::string(field, strnlen(field, size));
}

// Adapter descriptions are in the ANSI code page; the rest of the program speaks UTF-8.
std::string AnsiToUtf8(const std::string& text) {
  if (text.empty()) return text;
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // If either conversion step fails, the text comes back unconverted.
  if (n <= 0) return text;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (m <= 0) return text;
  std::string utf8(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, utf8.data(), m, nullptr, nullptr);
  return utf8;
}

ULONG QueryPlatform(IP_ADAPTER_INFO* buffer, ULONG* size) { return GetAdaptersInfo(buffer, size); }

}  // namespace

NetworkAdapter AdapterFromRecord(const IP_ADAPTER_INFO& record) {
  NetworkAdapter a;
  a.description = AnsiToUtf8(FieldText(record.Description, sizeof record.Description));
  const std::string ip = FieldText(record.IpAddressList.IpAddress.String,
                                   sizeof record.IpAddressList.IpAddress.String);
  a.ip = ip.empty() ? "0.0.0.0" : ip;
  const std::string mask =
      FieldText(record.IpAddressList.IpMask.String, sizeof record.IpAddressList.IpMask.String);
  a.mask = mask.empty() ? "0.0.0.0" : mask;
  // AddressLength is capped at the MAC array's size, so a long hardware address is cut.
  const std::size_t macLength = std::min<std::size_t>(record.AddressLength, a.mac.size());
  std::copy_n(record.Address, macLength, a.mac.begin());
  a.device = FieldText(record.AdapterName, sizeof record.AdapterName);
  a.index = record.Index;
  a.loopback = record.Type == MIB_IF_TYPE_LOOPBACK;
  return a;
}

std::optional<std::vector<NetworkAdapter>> ListNetworkAdapters(const AdaptersInfoQuery& query) {
  ULONG size = kFirstAdapterBufferSize;
  // Records hold pointers: keep the buffer aligned for them.
  std::vector<std::max_align_t> buffer(size / sizeof(std::max_align_t) + 1);
  auto* records = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  // An overflow writes the needed size into size. The buffer is rebuilt with one element more than
  // size divided by the element size, so rounding down never leaves it short.
  if (query(records, &size) == ERROR_BUFFER_OVERFLOW) {
    buffer.assign(size / sizeof(std::max_align_t) + 1, std::max_align_t{});
    records = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  }
  // This call runs even after a first success, and only its result decides. A non-overflow error
  // from the first call also ends up here.
  if (query(records, &size) != ERROR_SUCCESS) return std::nullopt;

  std::vector<NetworkAdapter> adapters;
  for (const IP_ADAPTER_INFO* r = records; r != nullptr; r = r->Next) {
    adapters.push_back(AdapterFromRecord(*r));
  }
  ListLoopbackLast(adapters);
  return adapters;
}

std::optional<std::vector<NetworkAdapter>> ListNetworkAdapters() {
  return ListNetworkAdapters(QueryPlatform);
}

}  // namespace nw
