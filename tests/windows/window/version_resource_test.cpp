// The window program's version resource, as Explorer's Details tab and installers read it through
// the platform's version functions. The test program carries the same resources as the tool.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "nodewright_version.h"
#include "wide_text.h"

namespace nw::win32::test {
namespace {

// Loads the version block of the running test program, which carries the tool's resources, once
// before each test.
class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD handle = 0;
    // The handle is not used afterwards; the size alone decides the buffer.
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block_.data()));
  }

  // The value at `query` (VerQueryValue's path), or nothing.
  const void* Value(const std::wstring& query, UINT& length) {
    void* value = nullptr;
    length = 0;
    // On failure the caller gets null and a length of 0.
    if (!VerQueryValueW(block_.data(), query.c_str(), &value, &length)) return nullptr;
    return value;
  }

  std::string Text(const wchar_t* name) {
    UINT length = 0;
    // The 080404B0 block matches the one translation the test below checks.
    const auto* text = static_cast<const wchar_t*>(
        Value(std::wstring(L"\\StringFileInfo\\080404B0\\") + name, length));
    if (text == nullptr) return "(missing)";
    // The length bounds the scan, so a string without a terminating zero is still read safely, and
    // a terminating zero is not kept.
    return Narrow(std::wstring(text, wcsnlen(text, length)));
  }

  std::vector<BYTE> block_;
};

// The four numbers of "1.3.0" and a trailing 0, as the fixed part carries them.
std::pair<DWORD, DWORD> VersionWords() {
  unsigned major = 0, minor = 0, patch = 0;
  EXPECT_EQ(std::sscanf(kVersion, "%u.%u.%u", &major, &minor, &patch), 3) << kVersion;
  return {(major << 16) | minor, patch << 16};
}

TEST_F(VersionResource, FixedPartCarriesTheBuildsVersion) {
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Value(L"\\", length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  // A fixed part that does not start with this signature is not a valid VS_FIXEDFILEINFO.
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const auto [high, low] = VersionWords();
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
}

TEST_F(VersionResource, OneTranslationSimplifiedChineseInUnicode) {
  UINT length = 0;
  const auto* translation = static_cast<const WORD*>(Value(L"\\VarFileInfo\\Translation", length));
  ASSERT_NE(translation, nullptr);
  // Exactly two WORDs: one language and one code page.
  ASSERT_EQ(length, 2 * sizeof(WORD)) << "exactly one language and code page";
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 1200);
}

TEST_F(VersionResource, EveryStringSaysWhatTheToolIs) {
  // The resource strings give four numbers, so ".0" is added to the three in the build's version.
  const std::string version = std::string(kVersion) + ".0";
  const struct {
    const wchar_t* name;
    std::string value;
  } strings[] = {
      {L"CompanyName", "Nodewright"},
      {L"FileDescription", "ORV NET网络参数配置工具"},
      {L"FileVersion", version},
      {L"InternalName", "Talmira V1.0"},
      {L"LegalCopyright", "Copyright (c) 2026 the Nodewright developers (MIT licence)"},
      {L"OriginalFilename", "nodewright.exe"},
      {L"ProductName", "ORV NET网络参数配置工具"},
      {L"ProductVersion", version},
  };
  for (const auto& s : strings) {
    EXPECT_EQ(Text(s.name), s.value) << Narrow(s.name);
  }
}

}  // namespace
}  // namespace nw::win32::test
