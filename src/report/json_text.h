// A JSON string literal written the way the JSON library writes one (UTF-8 kept, controls
// escaped), for documents printed piece by piece as their parts arrive.
#pragma once

#include <string>
#include <string_view>

namespace nw {

// `utf8` must be valid UTF-8.
std::string JsonQuoted(std::string_view utf8);
// The same literal added to the end of `out`, with no string of its own.
void AppendJsonQuoted(std::string& out, std::string_view utf8);

}  // namespace nw
