/*
 * Builds and removes a private namespace and its veth pair by running the ip command through
 * RunProgram. The constructor derives names and a /24 from the process id and the tag, adds the
 * namespace, then chains the link and address commands. The first failure stops the rest, and Ip
 * keeps its message in error_. The destructor undoes only what was created, and RemoveStale
 * deletes namespaces whose named process no longer exists.
 */
#include "namespace_link.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "child_process.h"

namespace nw::itest {
namespace {

// 10.(100..227).(0..255).0/24 from the process id and the tag, so parallel runs differ.
std::string Subnet(int pid, const std::string& tag) {
  // pid 1000 with tag "a" (97 % 4 = 1) gives n = 4001; 4001 >> 8 = 15 and 4001 & 0xFF = 161, so
  // the result is 10.115.161. Tags whose first characters agree mod 4 share a subnet.
  const int n = pid * 4 + (tag.empty() ? 0 : tag[0] % 4);
  return "10." + std::to_string(100 + (n >> 8) % 128) + "." + std::to_string(n & 0xFF) + ".";
}

constexpr char kPrefix[] = "nwtest";

// The process id in a name "nwtest<pid><tag>", or 0.
int OwnerOf(const std::string& name) {
  if (name.rfind(kPrefix, 0) != 0) return 0;
  const std::string rest = name.substr(sizeof kPrefix - 1);
  const std::size_t digits = rest.find_first_not_of("0123456789");
  const std::string pid = rest.substr(0, digits);
  // At most nine digits keeps stoi within int.
  return pid.empty() || pid.size() > 9 ? 0 : std::stoi(pid);
}

}  // namespace

void NamespaceLink::RemoveStale() {
  const RunResult list = RunProgram({"ip", "netns", "list"});
  std::istringstream in(list.out);
  for (std::string name; in >> name;) {
    const int owner = OwnerOf(name);
    // Signal 0 only checks the process. ESRCH means it is gone, while EPERM leaves the namespace
    // of a living process alone.
    if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
      RunProgram({"ip", "netns", "del", name});  // the veth pair goes with it
    }
  }
}

NamespaceLink::NamespaceLink(const std::string& tag) {
  const int pid = static_cast<int>(getpid());
  const std::string id = std::to_string(pid) + tag;
  namespace_ = kPrefix + id;
  hostEnd_ = "nwh" + id;
  moduleEnd_ = "nwm" + id;
  const std::string net = Subnet(pid, tag);
  hostAddress_ = net + "1";
  moduleAddress_ = net + "2";
  if (!Ip({"netns", "add", namespace_})) return;
  // Set before the rest so that a link which fails halfway is still removed by the destructor.
  created_ = true;
  Ip({"link", "add", hostEnd_, "type", "veth", "peer", "name", moduleEnd_, "netns", namespace_}) &&
      Ip({"addr", "add", hostAddress_ + "/24", "dev", hostEnd_}) &&
      Ip({"link", "set", hostEnd_, "up"}) &&
      Ip({"-n", namespace_, "addr", "add", moduleAddress_ + "/24", "dev", moduleEnd_}) &&
      Ip({"-n", namespace_, "link", "set", moduleEnd_, "up"}) &&
      Ip({"-n", namespace_, "link", "set", "lo", "up"});
}

NamespaceLink::~NamespaceLink() {
  if (!created_) return;
  // Deleting one end of a veth pair removes both; the namespace goes with its last user.
  RunProgram({"ip", "link", "del", hostEnd_});
  RunProgram({"ip", "netns", "del", namespace_});
}

bool NamespaceLink::Ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = RunProgram(argv);
  if (r.exitCode == 0) return true;
  error_ = "ip";
  for (const std::string& a : args) error_ += " " + a;
  error_ += ": " + (r.err.empty() ? std::string("failed") : r.err);
  return false;
}

std::vector<std::string> NamespaceLink::Inside(const std::vector<std::string>& argv) const {
  std::vector<std::string> full{"ip", "netns", "exec", namespace_};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

}  // namespace nw::itest
