/*
 * Windows side of the settings file I/O, with every path passed through WidePath. Reading opens a
 * C stdio stream and reads at most one byte past the limit. Writing puts the bytes in a temporary
 * file in the same folder, flushes and commits it, then moves it over the target. When the folder
 * refuses the temporary file or the move with an access error, an existing file is overwritten in
 * place instead. DirectoryWritable tests by creating a file that is deleted on close, and
 * MakeDirectories creates each folder along the path.
 */
#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>

#include <memory>
#include <string>

#include "settings_io.h"
#include "settings_place.h"
#include "wide_path.h"

namespace nw {
namespace {

// The writers release the stream and call fclose themselves, so a failed close counts as a failed
// write.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

FileText ReadBoundedFile(const std::string& path, std::size_t limit) {
  FileText result;
  // The attributes come first so that a missing file or folder (Missing) is told apart from any
  // other failure, such as denied access (Unreadable).
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    result.status = missing ? FileReadStatus::Missing : FileReadStatus::Unreadable;
    return result;
  }
  File file(_wfopen(WidePath(path).c_str(), L"rb"));
  // A directory is Unreadable even when the open succeeded.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !file) {
    result.status = FileReadStatus::Unreadable;
    return result;
  }
  result.bytes.resize(limit + 1);  // one more than allowed shows an over-long file
  const std::size_t used = std::fread(result.bytes.data(), 1, result.bytes.size(), file.get());
  // A short count alone can mean end of file, so only the stream's error flag marks a failed read.
  if (std::ferror(file.get()) != 0) {
    result.status = FileReadStatus::Unreadable;
    result.bytes.clear();
    return result;
  }
  result.bytes.resize(used);
  result.status = used > limit ? FileReadStatus::TooLarge : FileReadStatus::Read;
  if (result.status == FileReadStatus::TooLarge) result.bytes.clear();
  return result;
}

namespace {

// The steps run in order (write every byte, flush the stream's buffer, commit to disk), and the
// first one that fails gives false.
bool WriteAndCommit(FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
         std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

// Overwrites the existing file: not in one step, so used only where replacing is refused.
bool WriteInPlace(const std::string& path, std::string_view bytes) {
  File file(_wfopen(WidePath(path).c_str(), L"wb"));
  if (!file) return false;
  const bool ok = WriteAndCommit(file.get(), bytes);
  // release() keeps the deleter from closing the stream a second time; a failed fclose also makes
  // the write fail.
  return std::fclose(file.release()) == 0 && ok;
}

}  // namespace

bool WriteSettingsBytes(const std::string& path, std::string_view bytes) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A directory at the path is refused as well.
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;  // a read-only file stays as it is
  }
  // The temporary file is made beside the target so the move stays a rename within one folder and
  // volume.
  const std::string tempPath = path + ".tmp-" + std::to_string(GetCurrentProcessId());
  File file(_wfopen(WidePath(tempPath).c_str(), L"wb"));
  // Only EACCES counts as the folder refusing, and only an existing file can be written in place.
  if (!file) return exists && errno == EACCES && WriteInPlace(path, bytes);  // folder refused
  bool ok = WriteAndCommit(file.get(), bytes);
  ok = std::fclose(file.release()) == 0 && ok;
  // The temporary file is removed and the target keeps its old contents.
  if (!ok) {
    DeleteFileW(WidePath(tempPath).c_str());
    return false;
  }
  if (MoveFileExW(WidePath(tempPath).c_str(), WidePath(path).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  // The error is taken before DeleteFileW, which could replace the last error.
  const DWORD error = GetLastError();
  DeleteFileW(WidePath(tempPath).c_str());
  return exists && error == ERROR_ACCESS_DENIED && WriteInPlace(path, bytes);
}

bool DirectoryWritable(const std::string& directory) {
  // A file made and gone at once: the folder's permissions, its read-only medium and the
  // process's rights all decide, as they will for the save.
  const std::string probe =
      directory + "nw-probe-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  // The directory must end in a separator because the probe name is appended directly. CREATE_NEW
  // refuses an existing name, and DELETE_ON_CLOSE removes the probe at CloseHandle.
  const HANDLE file = CreateFileW(WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool MakeDirectories(const std::string& directory) {
  // The search starts at index 3, past a root such as "C:\", so each prefix ending at a separator
  // is created and one that already exists is accepted. For "C:\a\b\" this makes C:\a, then
  // C:\a\b.
  for (std::size_t at = directory.find_first_of("\\/", 3); at != std::string::npos;
       at = directory.find_first_of("\\/", at + 1)) {
    const std::string part = directory.substr(0, at);
    if (CreateDirectoryW(WidePath(part).c_str(), nullptr) == 0 &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  // Success depends on the folder existing as a directory at the end, however it came there.
  const DWORD attributes = GetFileAttributesW(WidePath(directory).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace nw
