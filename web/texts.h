// The web server's one use of the product's texts: the sentence that ends an exchange ("status"
// in the JSON documents), the language the plan reader's messages are written in, and
// the locale's code page.
#pragma once

#include <string>

#include "dialog/status_text.h"
#include "operations/segment_session.h"

namespace nw::web {

// The status sentence of an exchange that ended so, as the command line gives it.
std::string StatusSentence(Operation operation, const ExchangeEnding& ending,
                           bool listEmpty = false);

// Whether plan messages are in Chinese: they follow the module code page, as names do.
bool ChineseMessages(CodePage page);

// The module code page when none is given: 936 (GBK) under a Simplified Chinese locale, else 1252.
CodePage LocaleCodePage();

}  // namespace nw::web
