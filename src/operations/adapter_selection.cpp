#include "adapter_selection.h"

#include "protocol/utf8.h"

namespace nw {

std::string AdapterEntryText(int number, const std::string& description) {
  return CutUtf8(std::to_string(number) + "." + description, kAdapterEntryLimit);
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
      c.adapterMask = a.mask;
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
  c.adapterMask.clear();
  c.adapterMac = {};
  EnumerateAdapters(c, selection, nullptr, list);
}

}  // namespace nw
