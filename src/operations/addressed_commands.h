// Read, write and reset the module whose row is selected in the Module list.
#pragma once

#include "protocol/exchange.h"

namespace nw {

// Double-click on the Module list.
void OnReadConfig(ExchangeContext& context);
// "SET MODULE".
void OnWriteConfig(ExchangeContext& context);
// "RESET MODULE".
void OnResetModule(ExchangeContext& context);

int OnReadReply(const ModulePacket& request, const ModulePacket& reply, WindowUpdates& ui);
int OnWriteReply(const ModulePacket& request, const ModulePacket& reply, WindowUpdates& ui);
int OnResetReply(const ModulePacket& request, const ModulePacket& reply, WindowUpdates& ui);

// Gives the first row carrying the reply's MAC the decoded name and module IP.
void RefreshModuleRow(MainWindow& window, const ModulePacket& reply);

}  // namespace nw
