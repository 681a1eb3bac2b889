// The web API's request bodies: plans (CSV and JSON) and the object of plan keys a set sends, and
// the query strings and cookies around them. Whatever arrives, the readers answer with a checked
// plan or with errors, never both, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http_types.h"
#include "request_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const nw::CodePage page = (data[0] & 4) != 0 ? nw::CodePage::kGbk : nw::CodePage::kWindows1252;
  nw::web::PlanBody read;
  switch (data[0] & 3) {
    case 0:
      read = nw::web::ReadPlanBody(body, "text/csv", page);
      break;
    case 1:
      read = nw::web::ReadPlanBody(body, "application/json", page);
      break;
    case 2:
      read = nw::web::ReadSetBody(body, nw::MacAddress{2, 0, 0, 0, 0, 1}, page);
      break;
    default: {
      const auto query = nw::web::ParseQuery(body);
      const std::string cookie = nw::web::CookieValue(body, "nw_session");
      if (cookie.size() > body.size()) std::abort();
      for (const auto& [key, value] : query) {
        if (key.size() + value.size() > body.size()) std::abort();
      }
      return 0;
    }
  }
  // Exactly one of the two: a plan that passed every check, or the reasons it did not.
  if (read.plan.has_value() == !read.errors.empty()) std::abort();
  if (read.plan && (read.plan->entries.empty() || !nw::CheckPlan(*read.plan).empty())) std::abort();
  return 0;
}
