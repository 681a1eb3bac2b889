// The audit log: one JSON line per change (set, reset, apply, undo) in <state>/audit.jsonl, with
// who (the token's name), what, the fields from -> to, the block read before, and the outcome.
// Each line is written and synced before the answer leaves. No secret is ever written to it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace nw::web {

struct AuditEntry {
  std::uint64_t id = 0;  // given by the log
  std::string time;      // given by the log (UTC)
  std::string token;
  std::string operation;                                              // set, reset, apply, undo
  std::string module;                                                 // MAC text
  nlohmann::ordered_json changes = nlohmann::ordered_json::object();  // field: {from, to}
  std::string before;  // the 42-byte block read before the write, hex; empty when none
  std::string outcome;
  std::uint64_t undoes = 0;  // for undo: the entry undone
};

class AuditLog {
 public:
  explicit AuditLog(std::string stateDir);
  // Reads the existing lines (ids go on from the last one). False with `why` when unreadable.
  bool Load(std::string& why);
  // Appends, flushes and syncs. The entry with its id and time, or nothing when it failed.
  std::optional<AuditEntry> Append(AuditEntry entry, std::string& why);
  // The newest entries first, at most `limit`.
  std::vector<AuditEntry> Latest(std::size_t limit) const;
  std::optional<AuditEntry> Find(std::uint64_t id) const;

  static nlohmann::ordered_json ToJson(const AuditEntry& entry);

 private:
  std::string path_;
  std::vector<AuditEntry> entries_;
  std::uint64_t nextId_ = 1;
};

}  // namespace nw::web
