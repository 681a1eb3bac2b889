// The search: one broadcast, every answer a row of the Module list.
#pragma once

#include "protocol/exchange.h"

namespace nw {

// Click on "SEARCH MODULE".
void OnSearch(ExchangeContext& context);
int OnSearchReply(const ModulePacket& request, const ModulePacket& reply, WindowUpdates& ui);

// The Module list row a search answer makes.
ModuleRow SearchAnswerRow(const ModulePacket& reply);

}  // namespace nw
