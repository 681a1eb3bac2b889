// What the command-line tool prints for the simulator's modules, for the tables of cases.
#pragma once

#include <string>
#include <vector>

namespace nw::itest {

using Lines = std::vector<std::string>;

// Every status line is this prefix joined to its message with no space between, so expected lines
// must match the tool's output byte for byte.
inline const std::string kPrefix = "Operation status:";
inline const std::string kSearching = kPrefix + "Searching for devices...";
inline const std::string kSearchDone = kPrefix + "Search device completed!";
inline const std::string kReceiveFailed = kPrefix + "Receive failed...";
inline const std::string kReadOk = kPrefix + "Successfully obtained configuration";
inline const std::string kReadFailed = kPrefix + "Failed to obtain configuration";
inline const std::string kWriteOk = kPrefix + "Configuration successful";
inline const std::string kWriteFailed = kPrefix + "Configuration failed";
inline const std::string kResetOk = kPrefix + "Reset successful!";
inline const std::string kBadPort = kPrefix + "Invalid communication port number!";

// The last two octets are n's high and low bytes in upper-case hex: n = 1 gives 02:00:00:00:00:01,
// and n = 300 (0x012C) gives 02:00:00:00:01:2C. The 17 characters and the NUL fit in 20.
inline std::string Mac(int n) {
  char text[20];
  std::snprintf(text, sizeof text, "02:00:00:00:%02X:%02X", (n >> 8) & 0xFF, n & 0xFF);
  return text;
}
// Module n sits at 192.168.1.(100 + n), so module 1 is 192.168.1.101.
inline std::string ModuleIp(int n) { return "192.168.1." + std::to_string(100 + n); }
inline std::string Name(int n) { return "SIM MODULE " + std::to_string(n); }
// The search row of simulated module n.
inline std::string Row(int n) { return Name(n) + "\t" + ModuleIp(n) + "\t" + Mac(n); }

// A module's configuration as `get` prints it; the simulator's defaults unless changed.
struct Config {
  // name and ip stay empty until Of fills them for a module; the other fields hold the defaults.
  std::string name, mode = "TCP_Server", ip, mask = "255.255.255.0", gateway = "192.168.1.1",
                    port = "8000", targetIp = "192.168.1.10", targetPort = "9000";
  static Config Of(int n) {
    Config c;
    c.name = Name(n);
    c.ip = ModuleIp(n);
    return c;
  }
  Lines Printed() const {
    return {"Module Name: " + name,   "Work Mode: " + mode,        "Module IP: " + ip,
            "Subnet Mask: " + mask,   "Def Gateway: " + gateway,   "Module Port: " + port,
            "Target IP: " + targetIp, "Target Port: " + targetPort};
  }
};

// a is taken by value so the caller's list is untouched; the result is a's lines followed by b's.
inline Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace nw::itest
