/*
 * Keeps an append-only JSON-lines audit file and an in-memory copy of its entries. Load rebuilds
 * the copy and the next id from the file. Append stamps the id and UTC time, writes the line, and
 * only after a successful write advances the id and records the entry, so memory never holds an
 * entry the write failed for. Latest and Find read only the in-memory copy.
 */
#include "audit_log.h"

#include <ctime>
#include <sstream>

#include "state_files.h"

namespace nw::web {
namespace {

std::string UtcNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[24];
  // Milliseconds from nanoseconds: 123456789 ns gives ".123Z".
  std::snprintf(millis, sizeof millis, ".%03ldZ", now.tv_nsec / 1000000);
  return std::string(text) + millis;
}

AuditEntry FromJson(const nlohmann::json& j) {
  AuditEntry e;
  e.id = j.value("id", std::uint64_t{0});
  e.time = j.value("time", "");
  e.token = j.value("token", "");
  e.operation = j.value("operation", "");
  e.module = j.value("module", "");
  if (j.contains("changes") && j["changes"].is_object()) {
    // Reparsed through text to turn json into ordered_json. Changes that are not an object stay an
    // empty object.
    e.changes = nlohmann::ordered_json::parse(j["changes"].dump());
  }
  e.before = j.value("before", "");
  e.outcome = j.value("outcome", "");
  e.undoes = j.value("undoes", std::uint64_t{0});
  return e;
}

}  // namespace

AuditLog::AuditLog(std::string stateDir) : path_(std::move(stateDir) + "/audit.jsonl") {}

bool AuditLog::Load(std::string& why) {
  entries_.clear();
  const auto text = ReadStateFile(path_);
  // When ReadStateFile yields no text, the log is empty and Load succeeds.
  if (!text) return true;
  std::istringstream lines(*text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line, nullptr, false);
    // Skipped lines still advance the line number. `why` keeps only the last such note, and Load
    // still returns true.
    if (!j.is_object()) {  // a line cut short by a crash: kept in the file, skipped here
      why = path_ + ":" + std::to_string(number) + ": not a JSON object; skipped";
      continue;
    }
    entries_.push_back(FromJson(j));
    // Ids continue from the largest id seen, so gaps or out-of-order lines cannot cause a reuse.
    nextId_ = std::max(nextId_, entries_.back().id + 1);
  }
  return true;
}

nlohmann::ordered_json AuditLog::ToJson(const AuditEntry& e) {
  nlohmann::ordered_json j = {{"id", e.id},         {"time", e.time},
                              {"token", e.token},   {"operation", e.operation},
                              {"module", e.module}, {"changes", e.changes},
                              {"before", e.before}, {"outcome", e.outcome}};
  // Written only when nonzero; FromJson reads an absent field back as 0.
  if (e.undoes != 0) j["undoes"] = e.undoes;
  return j;
}

std::optional<AuditEntry> AuditLog::Append(AuditEntry entry, std::string& why) {
  entry.id = nextId_;
  entry.time = UtcNow();
  const std::string line =
      ToJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (!AppendStateLine(path_, line, why)) return std::nullopt;
  ++nextId_;
  entries_.push_back(entry);
  return entry;
}

std::vector<AuditEntry> AuditLog::Latest(std::size_t limit) const {
  std::vector<AuditEntry> out;
  // Walking backwards gives newest first. A limit of 0 returns nothing.
  for (auto it = entries_.rbegin(); it != entries_.rend() && out.size() < limit; ++it) {
    out.push_back(*it);
  }
  return out;
}

std::optional<AuditEntry> AuditLog::Find(std::uint64_t id) const {
  // Linear scan that returns the first entry with that id.
  for (const AuditEntry& e : entries_) {
    if (e.id == id) return e;
  }
  return std::nullopt;
}

}  // namespace nw::web
