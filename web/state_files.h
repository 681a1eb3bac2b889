// The state folder: tokens, the audit log, the self-signed certificate. Private to the user who
// runs the server: on Linux the folder mode 0700 and its files 0600 (state_files_posix.cpp), on
// Windows an access list that admits only that user (state_files_windows.cpp). Files are replaced
// whole through a synced temporary file.
#pragma once

#include <optional>
#include <string>

namespace nw::web {

// Creates the folder (and its parents) when missing. False with `why` set when it cannot.
bool EnsureStateDir(const std::string& dir, std::string& why);
// The file's text; nothing when it does not exist or cannot be read.
std::optional<std::string> ReadStateFile(const std::string& path);
// Writes a private temporary file, syncs it and renames it over `path`.
bool WriteStateFile(const std::string& path, const std::string& text, std::string& why);

// Appends `line` and syncs it; the file is made private when missing.
bool AppendStateLine(const std::string& path, const std::string& line, std::string& why);

// Linux: /var/lib/nodewright-web for root, $XDG_STATE_HOME/nodewright-web or
// ~/.local/state/... else. Windows: %LOCALAPPDATA%\nodewright-web.
std::string DefaultStateDir();

}  // namespace nw::web
