// The token hashes and the state folder, on either platform: SHA-256 known answers (so a token
// file hashed on Linux with OpenSSL matches on Windows with BCrypt, and back), random secrets,
// and state files that are made private, replaced whole and appended to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "secrets.h"
#include "state_files.h"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "host/wide_path.h"
#else
#include <sys/stat.h>
#endif

namespace nw::web {
namespace {

// The second and third cases expect one digest for ("a","bc") and ("","abc"), so the hash covers
// salt then secret with nothing between; the 1000-byte salt and the two-byte UTF-8 secret cover
// long and non-ASCII input.
TEST(SecretsTest, SaltedHashIsSha256OfSaltThenSecret) {
  const struct {
    std::string salt, secret, sha256;
  } cases[] = {
      {"", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"a", "bc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"0123456789abcdef0123456789abcdef", "nwt_secret",
       "a79ecc5026d55400ae95e7ad2540e1df31498c7d383fb61f18965de5a37a70c9"},
      {std::string(1000, 'x'), "\xc3\xa9",
       "e814854d1a4a0dc9f9181288cfe08ff530ede303db766eceec5fffb519ce0c4a"},
  };
  for (const auto& c : cases) {
    // The salt's size is printed rather than the salt itself, which could be 1000 characters.
    EXPECT_EQ(SaltedHash(c.salt, c.secret), c.sha256) << c.salt.size() << "+" << c.secret;
  }
}

TEST(SecretsTest, RandomHexIsFreshLowerCaseHex) {
  std::set<std::string> seen;
  // Each size must give twice as many hex digits; only the three 32-byte draws are checked for
  // repeats.
  for (const std::size_t bytes : {1u, 16u, 32u, 32u, 32u}) {
    const std::string hex = RandomHex(bytes);
    EXPECT_EQ(hex.size(), 2 * bytes);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    if (bytes == 32) {
      EXPECT_TRUE(seen.insert(hex).second) << "the same 32 bytes twice: " << hex;
    }
  }
}

TEST(SecretsTest, SameSecretComparesWholeTexts) {
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"", "", true},       {"abc", "abc", true}, {"abc", "abd", false},
      {"abc", "ab", false}, {"ab", "abc", false}, {"xbc", "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameSecret(c.a, c.b), c.same) << c.a << " / " << c.b;
}

std::string Utf8(const std::filesystem::path& path) {
  // u8string yields char8_t; copying the bytes gives the UTF-8 std::string the state functions
  // take.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class StateFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // A random suffix gives each test a folder of its own, and TearDown's error_code overload
    // removes it without throwing.
    root_ = std::filesystem::temp_directory_path() / ("nw-state-test-" + RandomHex(6));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path root_;
};

#ifdef _WIN32
std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  // "?" marks a SID that could not be turned into text and so never matches the user.
  if (ConvertSidToStringSidW(sid, &text) == 0) return "?";
  std::string out = NarrowToUtf8(text);
  LocalFree(text);
  return out;
}

std::string UserSid() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return "";
  DWORD size = 0;
  // This first call only reports the buffer size needed; its failure is expected.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::string sid;
  if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0) {
    sid = SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
  }
  CloseHandle(token);
  return sid;
}

// Who the access list lets in: the SIDs of its allowing entries; nothing for "no list", which
// lets everyone in.
std::optional<std::set<std::string>> AllowedSids(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wide = WidePath(path);
  if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS ||
      dacl == nullptr) {
    LocalFree(descriptor);
    return std::nullopt;
  }
  std::set<std::string> sids;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (GetAce(dacl, i, &ace) == 0) continue;
    // Deny entries are skipped: only entries that allow access are collected.
    if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    sids.insert(SidText(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart));
  }
  LocalFree(descriptor);
  return sids;
}

// Only the user who runs the program can reach the folder and its files (and the system itself:
// Wine, keeping access as Unix modes, always lists SYSTEM beside the owner).
bool IsPrivate(const std::string& path) {
  const auto sids = AllowedSids(path);
  // The running user must appear, so an empty list fails.
  if (!sids || !sids->contains(UserSid())) return false;
  return std::all_of(sids->begin(), sids->end(),
                     [](const std::string& sid) { return sid == UserSid() || sid == "S-1-5-18"; });
}
#else
bool IsPrivate(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  // Only the permission bits are compared, and exactly: a folder must be 0700 and a file 0600, so
  // a 0755 folder or a 0640 file fails.
  return (st.st_mode & 0777) == (S_ISDIR(st.st_mode) ? 0700u : 0600u);
}
#endif

TEST_F(StateFilesTest, AFolderIsMadeWithItsParentsAndKeptPrivate) {
  const std::string dir = Utf8(root_ / "a" / "state");
  std::string why;
  ASSERT_TRUE(EnsureStateDir(dir, why)) << why;
  // Ensuring a folder that already exists must also succeed.
  ASSERT_TRUE(EnsureStateDir(dir, why)) << "a second time: " << why;
  EXPECT_TRUE(IsPrivate(dir));

  const std::string file = dir + "/tokens.json";
  EXPECT_FALSE(ReadStateFile(file)) << "missing: nothing";
  ASSERT_TRUE(WriteStateFile(file, "first", why)) << why;
  // The explicit length keeps the embedded '\0', so writing and reading must keep every byte,
  // newline and NUL included.
  ASSERT_TRUE(WriteStateFile(file, std::string("second\n\0x", 9), why)) << why;
  EXPECT_EQ(ReadStateFile(file), std::string("second\n\0x", 9)) << "replaced whole, bytes kept";
  // The replacement leaves no temporary file beside the state file.
  EXPECT_FALSE(std::filesystem::exists(root_ / "a" / "state" / "tokens.json.tmp"));
  EXPECT_TRUE(IsPrivate(file));

  const std::string log = dir + "/audit.jsonl";
  ASSERT_TRUE(AppendStateLine(log, "one\n", why)) << why;
  ASSERT_TRUE(AppendStateLine(log, "two\n", why)) << why;
  // Appends keep their order and add nothing between lines.
  EXPECT_EQ(ReadStateFile(log), "one\ntwo\n");
  EXPECT_TRUE(IsPrivate(log));
}

// The check above can fail: a folder made the ordinary way is open to others.
TEST_F(StateFilesTest, AnOrdinaryFolderIsNotPrivate) {
  std::filesystem::create_directories(root_ / "ordinary");
#ifndef _WIN32
  // An explicit 0755 makes the result independent of the process umask.
  std::filesystem::permissions(root_ / "ordinary", std::filesystem::perms(0755));
#endif
  EXPECT_FALSE(IsPrivate(Utf8(root_ / "ordinary")));
}

TEST_F(StateFilesTest, WhatCannotBeAFolderIsRefusedWithItsName) {
  std::string why;
  ASSERT_TRUE(EnsureStateDir(Utf8(root_), why)) << why;
  const std::string file = Utf8(root_ / "plain");
  ASSERT_TRUE(WriteStateFile(file, "x", why)) << why;
  // Both the file itself and a path beneath it are refused, and the reason names the file in the
  // way.
  for (const std::string& dir : {file, file + "/below"}) {
    why.clear();
    EXPECT_FALSE(EnsureStateDir(dir, why)) << dir;
    EXPECT_NE(why.find("plain"), std::string::npos) << why;
  }
  why.clear();
  // An empty path is refused with a reason.
  EXPECT_FALSE(EnsureStateDir("", why));
  EXPECT_FALSE(why.empty());
  // Writing into a folder that does not exist fails, and the reason names the missing part.
  EXPECT_FALSE(WriteStateFile(Utf8(root_ / "missing" / "file"), "x", why));
  EXPECT_NE(why.find("missing"), std::string::npos) << why;
}

}  // namespace
}  // namespace nw::web
