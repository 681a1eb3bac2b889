#include "adapter_selection.h"

#include <cstdio>

namespace nw {

std::string AdapterEntryText(int number, const std::string& description) {
  std::string text = std::to_string(number) + "." + description;
  if (text.size() <= kAdapterEntryLimit) return text;
  std::size_t end = kAdapterEntryLimit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

int EnumerateAdapters(ExchangeContext& c, int index, std::vector<std::string>* entries,
                      const AdapterLister& list) {
  const std::optional<std::vector<NetworkAdapter>> adapters = list();
  if (!adapters) return -1;
  int n = 1;
  for (const NetworkAdapter& a : *adapters) {
    if (entries != nullptr) entries->push_back(AdapterEntryText(n, a.description));
    if (n == index + 1) {
      c.adapterMac = a.mac;
      c.adapter = {a.ip, a.device, a.index};
    }
    ++n;
  }
  return 0;
}

void OnAdapterChanged(ExchangeContext& c, int selection, int entryCount,
                      const AdapterLister& list) {
  if (entryCount <= 0) return;
  c.CloseSocket();
  c.adapter = {};
  c.adapterMac = {};
  EnumerateAdapters(c, selection, nullptr, list);
}

}  // namespace nw
