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

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames it over `path`
// (through a symbolic link to its target). The old file keeps its contents on any failure.
bool ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace nw
