/*
 * Runs a search as an exchange whose client collects answers on the worker. Each reply becomes a
 * FoundModule in a batch, and batches are handed to the UI thread as closures. When the exchange
 * ends, the conflict marks and the outcome go out together in one closure.
 */
#include "search.h"

namespace nw {
namespace {

class SearchClient : public ExchangeClient {
 public:
  explicit SearchClient(SearchEvents events) : events_(std::move(events)) {
    // The finder exists only when conflicts were asked for, and it is judged against the events'
    // subnet.
    if (events_.conflicts) finder_.emplace(events_.subnet);
  }

  int HandleReply(const ModulePacket& request, const ReceivedDatagram& reply) override {
    const std::size_t before = batch_.size();
    const int result = OnSearchReply(request, reply.packet, batch_);
    // total_ counts every answer across batches, because TakeUpdates moves the batch away.
    // OnSearchReply adds at most one module, so back() is the new one.
    total_ += batch_.size() - before;
    if (finder_ && batch_.size() > before) finder_->Add(batch_.back());
    return result;
  }

  std::function<void()> TakeUpdates() override {
    if (batch_.empty()) return {};
    return [found = events_.found, batch = std::move(batch_)]() mutable {
      if (found) found(std::move(batch));
    };
  }

  std::function<void()> Finish(const ExchangeResult& result) override {
    Outcome outcome = OutcomeOfEnd(result);
    // A search always ends by silence, so silence after any answer counts as completed.
    if (outcome.code == OutcomeCode::kNoAnswer && total_ > 0) outcome = {OutcomeCode::kCompleted};
    // Worked out here, on the worker: the front end's thread only takes the marks.
    std::vector<MarkedRow> marked;
    if (finder_) {
      marked = finder_->MarkedRows();
      finder_.reset();
    }
    return [events = std::move(events_), outcome, marked = std::move(marked)]() mutable {
      // The conflicts callback runs before done, in the same closure.
      if (events.conflicts) events.conflicts(std::move(marked));
      if (events.done) events.done(outcome);
    };
  }

 private:
  SearchEvents events_;
  std::vector<FoundModule> batch_;
  std::size_t total_ = 0;
  std::optional<ConflictFinder> finder_;  // only when the front end asked for the conflicts
};

}  // namespace

int OnSearchReply(const ModulePacket& /*request*/, const ModulePacket& reply,
                  std::vector<FoundModule>& found) {
  if (reply.command() != (CMD_SEARCH | REPLY_BIT)) return REPLY_IGNORED;
  SearchAnswer answer = DecodeSearchAnswer(reply);
  found.push_back({reply.mac(), std::move(answer.ip), std::move(answer.name)});
  return REPLY_DONE;
}

bool SearchEndedInSilence(const Outcome& outcome) {
  return outcome.code == OutcomeCode::kCompleted || outcome.code == OutcomeCode::kNoAnswer;
}

Outcome StartSearch(ExchangeContext& context, SearchEvents events) {
  return BeginExchange(context, BuildRequest(CMD_SEARCH),
                       std::make_unique<SearchClient>(std::move(events)));
}

}  // namespace nw
