#include "session.h"

#include <algorithm>
#include <cstdio>

#include "hex_dump.h"
#include "operations/adapter_selection.h"
#include "protocol/debug_trace.h"

namespace nw::cli {
namespace {

// An exchange only ends by silence, a handler or an error; this is a backstop, not a rule.
constexpr std::chrono::hours kNoEnd{24 * 365};

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Session::Session(const GlobalOptions& options)
    : options_(options),
      context_([this](std::function<void()> task) { queue_.Post(std::move(task)); },
               ExchangeTiming{std::chrono::milliseconds(options.timeoutMs)}) {
  if (options_.verbose) {
    context_.tap = PrintDatagram;
    SetTraceSink(
        [](const std::string& text) { std::fprintf(stderr, "trace: %s\n", text.c_str()); });
  }
}

Session::~Session() { SetTraceSink(nullptr); }

std::optional<std::size_t> Session::FindAdapter(const std::vector<NetworkAdapter>& adapters,
                                                std::string& error) const {
  const std::string& wanted = options_.adapter;
  if (wanted.empty()) return 0;
  if (AllDigits(wanted)) {
    const unsigned long n = wanted.size() > 6 ? 0 : std::stoul(wanted);
    if (n >= 1 && n <= adapters.size()) return n - 1;
  } else {
    for (std::size_t i = 0; i < adapters.size(); ++i) {
      if (adapters[i].device == wanted) return i;
    }
  }
  error = "--adapter " + wanted + ": no such adapter (nodewright-cli adapters lists them)";
  return std::nullopt;
}

bool Session::ChooseAdapter(std::string& error) {
  auto adapters = ListNetworkAdapters();
  if (!adapters) {
    error = "the list of network adapters cannot be read";
    return false;
  }
  const auto index = FindAdapter(*adapters, error);
  if (!index) return false;
  if (*index < adapters->size()) adapterDescription_ = (*adapters)[*index].description;
  // The same list the platform gave: the operations' own adapter choice takes it from here.
  EnumerateAdapters(context_, static_cast<int>(*index), nullptr, [&adapters] { return adapters; });
  return true;
}

bool Session::CheckPorts() {
  return CheckCommPorts(context_, options_.devicePort, options_.localPort);
}

void Session::WaitUntilIdle() {
  queue_.RunUntil([this] { return !context_.busy(); }, kNoEnd);
  queue_.RunPending();
}

}  // namespace nw::cli
