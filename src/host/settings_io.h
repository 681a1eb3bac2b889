// Reading and replacing the settings file: bounded reads and all-or-nothing writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nw {

enum class FileReadStatus { Read, Missing, Unreadable, TooLarge };

struct FileText {
  FileReadStatus status = FileReadStatus::Missing;
  std::string bytes;
};

// Reads a regular file of at most `limit` bytes. Never blocks on a pipe or device: anything
// that is not a regular file is Unreadable.
FileText ReadBoundedFile(const std::string& path, std::size_t limit);

// Makes `bytes` the contents of `path` (through a symbolic link, of its target). An existing file
// is written only when its permission allows this process to write it, and never when no one has
// write permission on it, so a file marked read-only stays as it is even for an administrator.
// The new contents go to a temporary file beside it that then replaces it in one step, with the
// old file's permission and owner; where the folder refuses that (no new files, no renaming over
// the file), an existing file is written in place instead. False when nothing could be written;
// the old contents are kept on every failure except one while writing in place.
bool WriteSettingsBytes(const std::string& path, std::string_view bytes);

}  // namespace nw
