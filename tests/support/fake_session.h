// Session options that reach the modules played by FakeModules on loopback.
#pragma once

#include <chrono>

#include "fake_modules.h"
#include "loopback.h"
#include "operations/segment_session.h"

namespace nw::test {

inline SessionOptions SessionOptionsFor(const FakeModules& modules,
                                        CodePage page = CodePage::kWindows1252) {
  SessionOptions o;
  o.adapter.binding = LoopbackAdapter();
  o.adapter.mask = "255.0.0.0";
  o.localPort = modules.replyPort();
  o.devicePort = modules.port();
  o.receiveTimeout = std::chrono::milliseconds(60);
  o.codePage = page;
  return o;
}

}  // namespace nw::test
