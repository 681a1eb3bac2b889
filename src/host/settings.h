// The Parameter form kept in "config.ini" beside the program, section "Internet".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/packet.h"

namespace nw {

inline constexpr const char* kSettingsFileName = "config.ini";
// Longest settings path the program uses; a longer one counts as no directory at all.
inline constexpr std::size_t kMaxSettingsPath = 259;
// A settings file larger than this is not read (defaults) and not overwritten (save fails).
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;

// The running program's directory with its trailing separator; nothing when it is unknown or
// when the settings path in it would be longer than kMaxSettingsPath.
std::optional<std::string> GetModuleDirectory();
// The same rule for a given executable path (exposed for tests).
std::optional<std::string> DirectoryOfExecutable(std::string_view executablePath);

// The form a missing file or key gives.
ModuleParams DefaultSettings();

// Reads the form from the file; every key that is missing or cannot be read keeps its default.
// A work_type above 3 is kept as it stands (the work-mode list then shows no selection).
// A file that cannot be read, or is larger than kMaxSettingsFileBytes, gives the defaults.
ModuleParams LoadSettingsFile(const std::string& path);
// The same from the file's contents.
ModuleParams ParseSettings(std::string_view contents);

// Writes the eight keys, keeping the file's other sections, keys and comments. The file is
// replaced in one step (temporary file, then rename), so it is never left half-written.
// False when it could not be written, or when an existing file could not be read to keep its
// other contents.
bool SaveSettingsFile(const std::string& path, const ModuleParams& form);
// The text SaveSettingsFile writes over a file holding `existing`; nothing when the text could
// not be composed without losing what the file holds.
std::optional<std::string> UpdateSettingsText(std::string_view existing, const ModuleParams& form);

// The profile reader's integer: optional blanks and sign, then the leading decimal digits;
// no digits or a negative number give 0, a value past 4294967295 gives 4294967295.
std::uint32_t ReadProfileUnsigned(std::string_view text);
// inet_addr rules on at most 15 characters; a rejected text gives 255.255.255.255.
std::uint32_t ReadProfileAddress(std::string_view text);

}  // namespace nw
