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
// Longest settings path the program uses (the wide API's limit); a longer one counts as no
// directory at all.
inline constexpr std::size_t kMaxSettingsPath = 32767;
// A settings file larger than this is not read (defaults), and a save that would make one fails.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;

// The running program's directory with its trailing separator; nothing when it is unknown or
// when the settings path in it would be longer than kMaxSettingsPath.
std::optional<std::string> GetModuleDirectory();
// The same rule for a given executable path (exposed for tests).
std::optional<std::string> DirectoryOfExecutable(std::string_view executablePath);

// The form a missing file or key gives.
ModuleParams DefaultSettings();

// Reads the form from the first [Internet] section of the file (a later section of that name is
// not read, as the platform's profile reader does not read it); every key that is missing or
// cannot be read keeps its default, and so does a port above 65535. A work_type above 3 is kept as
// it stands (the work-mode list then shows no selection). A file that cannot be read, or is larger
// than kMaxSettingsFileBytes, gives the defaults.
ModuleParams LoadSettingsFile(const std::string& path);
// The same, saying whether a file that is there could not be read (the form then holds the
// defaults, which the user should know before saving or writing them).
ModuleParams LoadSettingsFile(const std::string& path, bool& unreadable);
// The same from the file's contents.
ModuleParams ParseSettings(std::string_view contents);

// Writes the eight keys into the first [Internet] section, as the platform's profile writer does,
// keeping every other line of the file byte for byte (comments, other sections, later [Internet]
// sections). How the file is written and which files are refused: WriteSettingsBytes in
// settings_io.h. False when it could not be written, when an existing file could not be read to
// keep its other contents, or when the result would be larger than the reader reads.
bool SaveSettingsFile(const std::string& path, const ModuleParams& form);
// The text SaveSettingsFile writes over a file holding `existing`; nothing when that text would
// be larger than kMaxSettingsFileBytes.
std::optional<std::string> UpdateSettingsText(std::string_view existing, const ModuleParams& form);

// The profile reader's integer: optional blanks and sign, then the leading decimal digits;
// no digits or a negative number give 0, a value past 4294967295 gives 4294967295.
std::uint32_t ReadProfileUnsigned(std::string_view text);
// inet_addr rules on at most 15 characters; a rejected text gives 255.255.255.255.
std::uint32_t ReadProfileAddress(std::string_view text);

}  // namespace nw
