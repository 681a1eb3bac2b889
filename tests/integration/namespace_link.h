// A network namespace joined to this one by a veth pair: a real link between the tool and the
// simulated modules that nothing else on the machine sees. Names carry the process id so
// overlapping runs do not clash; everything is removed when the object goes away.
#pragma once

#include <string>
#include <vector>

namespace nw::itest {

class NamespaceLink {
 public:
  // Removes links left behind by runs that were killed before they could clean up.
  static void RemoveStale();

  // `tag` tells apart several links of one process ("a", "b").
  explicit NamespaceLink(const std::string& tag);
  ~NamespaceLink();
  NamespaceLink(const NamespaceLink&) = delete;
  NamespaceLink& operator=(const NamespaceLink&) = delete;

  // False when the machine refused to build it; `error()` then says why.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  const std::string& hostInterface() const { return hostEnd_; }        // in this namespace
  const std::string& moduleInterface() const { return moduleEnd_; }    // inside the namespace
  const std::string& hostAddress() const { return hostAddress_; }      // of hostInterface()
  const std::string& moduleAddress() const { return moduleAddress_; }  // of moduleInterface()
  // Runs argv inside the namespace.
  std::vector<std::string> Inside(const std::vector<std::string>& argv) const;

 private:
  bool Ip(const std::vector<std::string>& args);

  std::string namespace_;
  std::string hostEnd_;
  std::string moduleEnd_;
  std::string hostAddress_;
  std::string moduleAddress_;
  std::string error_;
  bool created_ = false;
};

}  // namespace nw::itest
