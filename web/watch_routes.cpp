// Watch on or off.
#include "watch.h"
#include "web_app.h"

namespace nw::web {

void WebApp::AddWatchRoutes() {
  Add("GET", "/api/v1/watch", Needs::kViewer,
      [this](const Request&, const Caller&, const Reply& reply) {
        // Reports the interval currently set, not whether a round is running.
        reply(JsonResponse(200, nlohmann::json{{"outcome", "ok"},
                                               {"on", watch_.interval() != 0},
                                               {"interval_s", watch_.interval()}}
                                    .dump()));
      });
  // {"interval_s": 60} turns it on (30 at least); {"interval_s": 0} or {"on": false} off.
  Add("PUT", "/api/v1/watch", Needs::kOperator,
      [this](const Request& r, const Caller&, const Reply& reply) {
        const auto body = nlohmann::json::parse(r.body, nullptr, false);
        // -1 marks a body that names no usable interval.
        int seconds = -1;
        // {"on": false} wins over any interval_s; {"on": true} alone leaves -1 and gets a 400.
        if (body.is_object() && body.contains("on") && body["on"].is_boolean() &&
            !body["on"].get<bool>()) {
          seconds = 0;
        } else if (body.is_object() && body.contains("interval_s") &&
                   body["interval_s"].is_number_integer()) {
          const auto n = body["interval_s"].get<long long>();
          // The upper bound 86400 is one day: 45 is taken, while 10 or 90000 leave -1.
          if (n == 0 || (n >= Watch::kShortestSeconds && n <= 86400)) seconds = static_cast<int>(n);
        }
        // Set refuses only values already rejected above, so past the first test it succeeds.
        if (seconds < 0 || !watch_.Set(seconds)) {
          return reply(OutcomeResponse(400, "bad_interval", "\"shortest_s\":30"));
        }
        reply(JsonResponse(
            200, nlohmann::json{{"outcome", "ok"}, {"on", seconds != 0}, {"interval_s", seconds}}
                     .dump()));
      });
}

}  // namespace nw::web
