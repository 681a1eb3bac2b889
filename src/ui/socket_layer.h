// The platform's socket layer: Winsock 2.2 on Windows; nothing to start elsewhere.
#pragma once

namespace nw {

bool StartSocketLayer();
void ReleaseSocketLayer();

}  // namespace nw
