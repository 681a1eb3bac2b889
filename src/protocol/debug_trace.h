// Debug traces ("OnInitDialog.\n", the bind trace, ...). Silent until a front end installs a sink.
#pragma once

#include <functional>
#include <string>

namespace nw {

using TraceSink = std::function<void(const std::string&)>;

void SetTraceSink(TraceSink sink);
void DebugTrace(const std::string& text);

}  // namespace nw
