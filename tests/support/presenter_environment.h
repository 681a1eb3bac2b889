// The dialog presenter's surroundings for tests: the loopback adapter as the only adapter, a
// settings directory of the test's choosing (none by default), a fixed language and the engine
// timing the test asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialog/main_dlg_presenter.h"
#include "support/language.h"
#include "support/loopback.h"
#include "text/system_locale.h"

namespace nw::test {

inline NetworkAdapter LoopbackNetworkAdapter() {
  const AdapterBinding lo = LoopbackAdapter();
  NetworkAdapter a;
  a.description = (lo.device.empty() ? "loopback" : lo.device) + " (" + lo.ip + ")";
  a.ip = lo.ip;
  a.mask = "255.0.0.0";
  a.device = lo.device;
  a.index = lo.index;
  return a;
}

inline PresenterEnvironment TestEnvironment(ExchangeTiming timing,
                                            std::optional<std::string> settingsDirectory = {},
                                            bool chinese = false) {
  PresenterEnvironment e;
  e.timing = timing;
  e.settingsDirectory = [settingsDirectory] { return settingsDirectory; };
  e.adapters = [] { return std::optional(std::vector<NetworkAdapter>{LoopbackNetworkAdapter()}); };
  e.chooseLanguage = [chinese] { return LanguageOf(chinese); };
  // A Chinese presenter stands for a Chinese system (GBK names), whatever the test's platform.
  e.chooseCodePage = [](Language language) { return LanguageCodePage(language); };
  return e;
}

}  // namespace nw::test
