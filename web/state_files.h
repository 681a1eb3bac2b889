// The state folder: tokens, the audit log, the self-signed certificate. Made mode 0700; files in
// it mode 0600, replaced whole through a synced temporary file.
#pragma once

#include <optional>
#include <string>

namespace nw::web {

// Creates the folder (and its parents) when missing. False with `why` set when it cannot.
bool EnsureStateDir(const std::string& dir, std::string& why);
// The file's text; nothing when it does not exist or cannot be read.
std::optional<std::string> ReadStateFile(const std::string& path);
// Writes a temporary file mode 0600, syncs it and renames it over `path`.
bool WriteStateFile(const std::string& path, const std::string& text, std::string& why);

// /var/lib/nodewright-web for root, $XDG_STATE_HOME/nodewright-web or ~/.local/state/... else.
std::string DefaultStateDir();

}  // namespace nw::web
