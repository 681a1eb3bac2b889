// The state folder on Windows: made with an access list that admits only the user running the
// server (protected, so nothing is inherited from the parent, and inherited by the files made
// in it); files made in it get the same list.
#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/settings_place.h"
#include "host/wide_path.h"
#include "state_files.h"

namespace nw::web {
namespace {

// FormatMessageW allocates the text, which LocalFree releases; it is converted to UTF-8 and
// trailing line breaks, spaces and periods are cut.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? NarrowToUtf8(std::wstring_view(text, n)) : std::string();
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  // An empty message, from a failed lookup or from trimming, falls back to the number, e.g.
  // "Windows error 5".
  return message.empty() ? "Windows error " + std::to_string(error) : message;
}

// GetLastError is read here, so this must be called right after the failing call, before another
// call changes it.
std::string Failed(const std::string& path) { return path + ": " + ErrorText(GetLastError()); }

// The current user's SID as text ("S-1-5-21-..."); empty when the token cannot be read.
std::wstring UserSid() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return {};
  DWORD size = 0;
  // The first call only learns the needed size; the second fills the buffer, and a zero size or
  // any failure leaves the SID empty.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::wstring sid;
  wchar_t* text = nullptr;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0 &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text) != 0) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

// Security attributes that give the user full access and no one else any.
class PrivateAttributes {
 public:
  // descriptor_ stays null when the SID can't be read or the text can't be converted.
  PrivateAttributes() {
    const std::wstring sid = UserSid();
    if (sid.empty()) return;
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + sid + L")";
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                             &descriptor_, nullptr) != 0) {
      attributes_.lpSecurityDescriptor = descriptor_;
    }
  }
  ~PrivateAttributes() { LocalFree(descriptor_); }
  // Copying is deleted because two copies would free the same descriptor.
  PrivateAttributes(const PrivateAttributes&) = delete;
  PrivateAttributes& operator=(const PrivateAttributes&) = delete;

  // Nothing when the user's access list cannot be made: the caller then refuses.
  SECURITY_ATTRIBUTES* get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

bool IsFolder(const std::string& path) {
  // A missing path and a plain file both count as not a folder.
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WriteAll(HANDLE file, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so text goes in pieces of at most 1 MiB: 2.5 MiB takes three
    // calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
    // A call that succeeds but writes nothing counts as failure, or the loop would never end.
    if (WriteFile(file, text.data() + done, chunk, &written, nullptr) == 0 || written == 0) {
      return false;
    }
    done += written;
  }
  return FlushFileBuffers(file) != 0;
}

}  // namespace

bool EnsureStateDir(const std::string& dir, std::string& why) {
  if (dir.empty()) {
    why = "no state folder";
    return false;
  }
  // An existing folder is accepted without checking its access list.
  if (IsFolder(dir)) return true;
  PrivateAttributes security;
  if (security.get() == nullptr) {
    why = dir + ": cannot make an access list for this user";
    return false;
  }
  // The parents as they come (a drive or a share cannot be made: those fail and are passed over).
  for (std::size_t at = dir.find_first_of("\\/", 1); at != std::string::npos;
       at = dir.find_first_of("\\/", at + 1)) {
    // For C:\A\B the loop sees C: (skipped by the colon test) and C:\A; starting the search at
    // index 1 keeps a leading separator from giving an empty part.
    const std::string part = dir.substr(0, at);
    if (!part.empty() && part.back() != ':' && !IsFolder(part)) {
      CreateDirectoryW(WidePath(part).c_str(), security.get());
    }
  }
  // ERROR_ALREADY_EXISTS is let through because a file of that name also gives it; the check below
  // tells it from a folder.
  if (CreateDirectoryW(WidePath(dir).c_str(), security.get()) == 0 &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    why = Failed(dir);
    return false;
  }
  if (!IsFolder(dir)) {
    why = dir + ": not a folder";
    return false;
  }
  return true;
}

std::optional<std::string> ReadStateFile(const std::string& path) {
  // The deleter closes the file on every return; a file that can't be opened gives nothing, not an
  // empty string.
  const std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(WidePath(path).c_str(), L"rb"),
                                                   &std::fclose);
  if (!file) return std::nullopt;
  std::string text;
  char buffer[1 << 14];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, n);
  if (std::ferror(file.get()) != 0) return std::nullopt;
  return text;
}

bool WriteStateFile(const std::string& path, const std::string& text, std::string& why) {
  // The text goes to a temporary beside the target, which is replaced only after a complete write,
  // so a failed write leaves the target as it was.
  const std::string temporary = path + ".tmp";
  const std::wstring wideTemporary = WidePath(temporary);
  PrivateAttributes security;
  DeleteFileW(wideTemporary.c_str());  // a new file, so that it takes the private access list
  // CREATE_NEW would fail if the temporary remained, and share mode 0 keeps other openers out
  // while it is written.
  const HANDLE file = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, security.get(),
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (security.get() == nullptr || file == INVALID_HANDLE_VALUE) {
    why = security.get() == nullptr ? temporary + ": cannot make an access list for this user"
                                    : Failed(temporary);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return false;
  }
  const bool written = WriteAll(file, text);
  why = written ? "" : Failed(temporary);
  // The handle is closed before the move, as a file held open without sharing can't be renamed.
  CloseHandle(file);
  if (written && MoveFileExW(wideTemporary.c_str(), WidePath(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  // A failed write keeps the `why` set from it above; only a failed move sets `why` here, and the
  // temporary is removed either way.
  if (written) why = Failed(path);
  DeleteFileW(wideTemporary.c_str());
  return false;
}

bool AppendStateLine(const std::string& path, const std::string& line, std::string& why) {
  PrivateAttributes security;
  // OPEN_ALWAYS creates a missing file, the only case where the private attributes apply;
  // FILE_APPEND_DATA puts each write at the end.
  const HANDLE file = CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                  security.get(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = Failed(path);
    return false;
  }
  const bool ok = WriteAll(file, line);
  if (!ok) why = Failed(path);
  CloseHandle(file);
  return ok;
}

std::string DefaultStateDir() {
  // Without LOCALAPPDATA the same subfolder goes under USERPROFILE\AppData\Local, and without that
  // too, under the working directory.
  const auto local = ProcessEnvironment("LOCALAPPDATA");
  if (local && !local->empty()) return *local + "\\nodewright-web";
  const auto profile = ProcessEnvironment("USERPROFILE");
  return (profile && !profile->empty() ? *profile : std::string(".")) +
         "\\AppData\\Local\\nodewright-web";
}

}  // namespace nw::web
