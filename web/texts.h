// The web server's one use of the product's texts: the sentence that ends an exchange ("status"
// in the JSON documents), in the server's language.
#pragma once

#include <string>

#include "operations/segment_session.h"
#include "text/status_text.h"

namespace nw::web {

// The status sentence of an exchange that ended so, as the command line gives it.
std::string StatusSentence(Operation operation, const ExchangeEnding& ending, Language language,
                           bool listEmpty = false);

}  // namespace nw::web
