// Our settings loader and saver against the platform's own profile functions: a file either side
// writes reads the same on the other, and on a table of odd files our loader reads what
// GetPrivateProfileStringA / GetPrivateProfileIntA read, except where it differs on a named point.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/settings.h"

namespace nw {
namespace {

// The section every read and write here uses. The platform matches section and key names
// regardless of case.
constexpr const char* kSection = "Internet";

// Reads the key as text into 16 bytes, then parses it with inet_addr and converts to host order. A
// value inet_addr rejects becomes INADDR_NONE, all ones.
std::uint32_t PlatformAddress(const char* key, const char* fallback, const std::string& path) {
  char text[16];  // room for 15 characters
  GetPrivateProfileStringA(kSection, key, fallback, text, sizeof text, path.c_str());
  return ntohl(inet_addr(text));
}

// The form as the platform's profile functions read it.
ModuleParams PlatformReads(const std::string& path) {
  ModuleParams p;
  char name[22];  // room for 21 bytes
  // The platform cuts longer names to 21 bytes plus the terminator. The long-name case expects
  // ours to read the same 21 bytes.
  GetPrivateProfileStringA(kSection, "module_Name", "NET MODULE", name, sizeof name, path.c_str());
  p.name = name;
  // GetPrivateProfileIntA returns an unsigned value, and it is cast to int here.
  p.mode = static_cast<int>(GetPrivateProfileIntA(kSection, "work_type", 0, path.c_str()));
  p.ip = PlatformAddress("module_ip", "192.168.1.1", path);
  p.mask = PlatformAddress("mask", "255.255.255.0", path);
  p.gateway = PlatformAddress("getway", "192.168.1.2", path);
  p.port = GetPrivateProfileIntA(kSection, "module_port", 1124, path.c_str());
  p.targetIp = PlatformAddress("dest_ip", "192.168.1.3", path);
  p.targetPort = GetPrivateProfileIntA(kSection, "dest_port", 1124, path.c_str());
  return p;
}

// A field's name and a function giving its value as text. This lets one loop compare every field
// and name the one that differs.
struct Field {
  const char* name;
  std::string (*text)(const ModuleParams&);
};

const Field kFields[] = {
    {"name", [](const ModuleParams& p) { return p.name; }},
    {"work_type", [](const ModuleParams& p) { return std::to_string(p.mode); }},
    {"module_ip", [](const ModuleParams& p) { return std::to_string(p.ip); }},
    {"mask", [](const ModuleParams& p) { return std::to_string(p.mask); }},
    {"getway", [](const ModuleParams& p) { return std::to_string(p.gateway); }},
    {"module_port", [](const ModuleParams& p) { return std::to_string(p.port); }},
    {"dest_ip", [](const ModuleParams& p) { return std::to_string(p.targetIp); }},
    {"dest_port", [](const ModuleParams& p) { return std::to_string(p.targetPort); }},
};

// Wine returns a negative number as it stands; Windows documents 0 for it, as ours reads.
constexpr const char* kNegative = "a negative number reads as 0 (Wine returns it as it stands)";

// A port key above 65535 reads as its default in ours, never as a port cut to 16 bits later.
constexpr const char* kPastPortRange = "a port above 65535 reads as the key's default";

// Differences are looked up by the Field names in kFields.
struct Case {
  const char* what;
  const char* contents;
  // Fields where our loader differs from the platform, each with the reason.
  std::vector<std::pair<std::string, const char*>> differences;
};

// Each file is read by both sides. Fields not listed in differences must agree, and listed ones
// must disagree.
const Case kCases[] = {
    {"mixed-case section and keys",
     "[internet]\nMODULE_NAME=Alpha\nWork_Type=2\nModule_IP=10.1.2.3\nMASK=255.0.0.0\n"
     "GetWay=10.0.0.1\nModule_Port=502\nDEST_IP=10.9.9.9\nDest_Port=8080\n",
     {}},
    {"spaces around the equals sign",
     "[Internet]\nmodule_name  =  Spaced Name  \nwork_type = 1\nmodule_ip =  10.0.0.2\n"
     "module_port= 77\n",
     {}},
    {"quoted values",
     "[Internet]\nmodule_name=\"Quoted\"\nmodule_ip=\"10.0.0.3\"\nmodule_port=\"99\"\n"
     "mask='255.255.0.0'\n",
     {{"mask", "the platform strips single quotes as it does double ones; ours keeps them"}}},
    {"duplicate keys",
     "[Internet]\nmodule_name=First\nmodule_name=Second\nmodule_port=1\n"
     "module_port=2\n",
     {}},
    {"key outside any section",
     "module_name=Outside\nmodule_port=5\n[Internet]\nwork_type=3\n",
     {}},
    {"negative numbers",
     "[Internet]\nwork_type=-5\nmodule_port=-5\ndest_port=-1\n",
     {{"work_type", kNegative}, {"module_port", kNegative}, {"dest_port", kNegative}}},
    {"digits then letters", "[Internet]\nmodule_port=12abc\ndest_port=abc\nwork_type=1x\n", {}},
    {"hexadecimal",
     "[Internet]\nmodule_port=0x10\nmodule_ip=0x0A000001\nmask=255.255.0x10.0\n",
     {{"module_port", "the platform reads 0x as hexadecimal; the form takes decimal digits only"}}},
    {"empty values",
     "[Internet]\nmodule_name=\nwork_type=\nmodule_ip=\nmodule_port=\n",
     {{"module_port",
       "an empty number: the platform gives the default; ours reads no digits as 0"}}},
    {"ports past 65535",
     "[Internet]\nmodule_port=70000\ndest_port=4294967295\n",
     {{"module_port", kPastPortRange}, {"dest_port", kPastPortRange}}},
    {"missing section", "[Other]\nmodule_name=Elsewhere\nmodule_port=5\n", {}},
    {"name longer than 21 bytes", "[Internet]\nmodule_name=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", {}},
    {"section given twice",
     "[Internet]\nmodule_name=One\n[Other]\nx=1\n[Internet]\n"
     "module_port=33\nmodule_name=Two\n",
     {}},
    {"short and rejected address forms",
     "[Internet]\nmodule_ip=10.1\nmask=127.1\ngetway=1.2.3.4.5\ndest_ip=256.1.1.1\n",
     {}},
    {"windows line ends and comments",
     ";comment\r\n[Internet]\r\nmodule_name=A;B\r\n;work_type=2\r\nmodule_port=15\r\n",
     {}},
};

std::string TempDirectory() {
  char dir[MAX_PATH];
  // The returned length excludes the terminator, so the string holds exactly the path.
  const DWORD n = GetTempPathA(sizeof dir, dir);
  return std::string(dir, n);
}

// A new file name each time: the platform caches the last profile files it read.
std::string FreshProfilePath() {
  // The process id and a counter make names unique within a run and across processes, for example
  // "nw-profile-1234-1.ini".
  static int number = 0;
  return TempDirectory() + "nw-profile-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++number) + ".ini";
}

// Forms that must survive a file written by one side and read by the other.
std::vector<ModuleParams> FormsToExchange() {
  ModuleParams longName = DefaultSettings();
  longName.name = "ABCDEFGHIJKLMNOPQRSTU";  // 21 bytes
  longName.mode = 3;
  longName.port = 65535;
  longName.targetPort = 1;
  ModuleParams blank = DefaultSettings();
  blank.name = "";
  // Every address is 0 and the name is empty, so both sides must round-trip blank values.
  blank.ip = blank.mask = blank.gateway = blank.targetIp = 0;
  ModuleParams chosen = DefaultSettings();
  chosen.name = "Pump \xB2";  // a Windows-1252 byte above 127
  chosen.mode = 2;
  chosen.ip = 0x0A000105;
  chosen.mask = 0xFFFFF000;
  chosen.gateway = 0x0A000101;
  chosen.targetIp = 0xC0A80A0A;
  chosen.targetPort = 8080;
  // The chosen form comes last, and BothWritersChangeOnlyTheFirstInternetSection takes it with
  // back().
  return {DefaultSettings(), longName, blank, chosen};
}

TEST(ProfileDifferential, TheToolReadsWhatWeSave) {
  for (const ModuleParams& form : FormsToExchange()) {
    const std::string path = FreshProfilePath();
    ASSERT_TRUE(SaveSettingsFile(path, form)) << path;
    const ModuleParams platform = PlatformReads(path);
    // The file is deleted before comparing, so a failed expectation leaves no file behind.
    DeleteFileA(path.c_str());
    EXPECT_EQ(platform, form) << "name " << form.name;
  }
}

TEST(ProfileDifferential, WeReadWhatThePlatformWrites) {
  for (const ModuleParams& form : FormsToExchange()) {
    const std::string path = FreshProfilePath();
    // Writes one key through the platform's writer. Addresses are written as dotted text and
    // numbers in decimal.
    const auto write = [&](const char* key, const std::string& value) {
      WritePrivateProfileStringA(kSection, key, value.c_str(), path.c_str());
    };
    write("module_name", form.name);
    write("work_type", std::to_string(form.mode));
    write("module_ip", FormatIpv4(form.ip));
    write("mask", FormatIpv4(form.mask));
    write("getway", FormatIpv4(form.gateway));
    write("module_port", std::to_string(form.port));
    write("dest_ip", FormatIpv4(form.targetIp));
    write("dest_port", std::to_string(form.targetPort));
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());  // flush the cache
    const ModuleParams ours = LoadSettingsFile(path);
    DeleteFileA(path.c_str());
    EXPECT_EQ(ours, form) << "name " << form.name;
  }
}

std::string ReadWhole(const std::string& path) {
  // Binary mode keeps "\r\n", so the kept section can be found byte for byte.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files with a second [Internet] section: the platform's writer and ours both write into the
// first one, so both files read back as the form and both keep the second section's lines.
TEST(ProfileDifferential, BothWritersChangeOnlyTheFirstInternetSection) {
  // The uppercase name is the same section once case is ignored. The writers must still leave it
  // alone and change only the first one.
  const std::string kept = "[INTERNET]\r\nmodule_name=Second\r\nmodule_port=33\r\n";
  // The first file has a second section between the two Internet sections. The second file has an
  // empty Internet section right before the kept one.
  const std::string files[] = {
      "[Internet]\r\nmodule_name=First\r\n[Other]\r\nx=1\r\n" + kept,
      "[Internet]\r\n" + kept,
  };
  const ModuleParams form = FormsToExchange().back();
  for (const std::string& contents : files) {
    const std::string platformPath = FreshProfilePath();
    const std::string ourPath = FreshProfilePath();
    // Each temporary stream is flushed and closed at the end of its statement, before either
    // writer opens the file.
    std::ofstream(platformPath, std::ios::binary) << contents;
    std::ofstream(ourPath, std::ios::binary) << contents;
    const auto write = [&](const char* key, const std::string& value) {
      WritePrivateProfileStringA(kSection, key, value.c_str(), platformPath.c_str());
    };
    write("module_name", form.name);
    write("work_type", std::to_string(form.mode));
    write("module_ip", FormatIpv4(form.ip));
    write("mask", FormatIpv4(form.mask));
    write("getway", FormatIpv4(form.gateway));
    write("module_port", std::to_string(form.port));
    write("dest_ip", FormatIpv4(form.targetIp));
    write("dest_port", std::to_string(form.targetPort));
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, platformPath.c_str());  // flush
    ASSERT_TRUE(SaveSettingsFile(ourPath, form));
    // Both readers must read the form from each file, so the kept section's "Second" and 33 must
    // not win over the first section's values.
    for (const std::string& path : {platformPath, ourPath}) {
      const std::string text = ReadWhole(path);
      EXPECT_EQ(PlatformReads(path), form) << text;
      EXPECT_EQ(LoadSettingsFile(path), form) << text;
      EXPECT_NE(text.find(kept), std::string::npos) << text;
      DeleteFileA(path.c_str());
    }
  }
}

TEST(ProfileDifferential, OurLoaderReadsWhatThePlatformReads) {
  for (const Case& c : kCases) {
    const std::string path = FreshProfilePath();
    {
      // The stream closes at the end of the block, so the contents are on disk before either side
      // reads them.
      std::ofstream out(path, std::ios::binary);
      out << c.contents;
    }
    const ModuleParams platform = PlatformReads(path);
    const ModuleParams ours = LoadSettingsFile(path);
    DeleteFileA(path.c_str());
    for (const Field& f : kFields) {
      const auto known = std::find_if(c.differences.begin(), c.differences.end(),
                                      [&](const auto& d) { return d.first == f.name; });
      // Fields with no listed difference must read the same text on both sides.
      if (known == c.differences.end()) {
        EXPECT_EQ(f.text(ours), f.text(platform)) << c.what << ": " << f.name;
      } else {
        // A listed difference must still be there. If the two sides come to agree, the test fails
        // and prints the reason that no longer holds.
        EXPECT_NE(f.text(ours), f.text(platform))
            << c.what << ": " << f.name << " now agrees; no longer differs because "
            << known->second;
      }
    }
  }
}

}  // namespace
}  // namespace nw
