/*
 * Keeps the token list in memory, loads it from and saves it to tokens.json through the state file
 * helpers, and checks presented secrets against it. Only a random salt and the salted hash of each
 * secret are stored, so Add returns the secret once and it can't be read back. Add and Remove
 * change the vector, Save rewrites the whole file, and a failed save undoes the change in memory.
 * Run tokens live in a second vector that Save never writes, while Match searches both.
 */
#include "token_store.h"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "secrets.h"
#include "state_files.h"

namespace nw::web {
namespace {

constexpr const char* kTokenPrefix = "nwt_";

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

StoredToken MakeToken(const std::string& name, Role role, std::string& secret) {
  secret = kTokenPrefix + RandomHex(32);
  StoredToken t{name, role, RandomHex(16), "", NowText()};
  t.hash = SaltedHash(t.salt, secret);
  return t;
}

}  // namespace

bool IsTokenName(const std::string& name) {
  // ASCII only: e.g. "ci-bot.1" passes, while "ci bot" (a space), an empty name or 65 characters
  // fail.
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

TokenStore::TokenStore(std::string stateDir) : path_(std::move(stateDir) + "/tokens.json") {}

bool TokenStore::Load(std::string& why) {
  tokens_.clear();
  const auto text = ReadStateFile(path_);
  // ReadStateFile gives nothing when the file can't be opened, which counts as an empty store.
  if (!text) return true;
  // Parsing without exceptions turns bad JSON into a discarded value, which fails the array test
  // below.
  const auto document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_array()) {
    why = path_ + ": not a list of tokens";
    return false;
  }
  for (const auto& item : document) {
    // value with a null default catches both a missing name and one that isn't a string.
    if (!item.is_object() || !item.value("name", nlohmann::json()).is_string()) {
      why = path_ + ": an entry without a name";
      return false;
    }
    StoredToken t{item.value("name", ""), RoleFromName(item.value("role", "")),
                  item.value("salt", ""), item.value("hash", ""), item.value("created", "")};
    // An unknown role text maps to kNone; a SHA-256 hash in hex is 64 characters.
    if (t.role == Role::kNone || t.salt.empty() || t.hash.size() != 64) {
      why = path_ + ": token " + t.name + " is incomplete";
      return false;
    }
    tokens_.push_back(std::move(t));
  }
  return true;
}

bool TokenStore::Save(std::string& why) const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const StoredToken& t : tokens_) {
    list.push_back({{"name", t.name},
                    {"role", RoleName(t.role)},
                    {"salt", t.salt},
                    {"hash", t.hash},
                    {"created", t.created}});
  }
  return WriteStateFile(path_, list.dump(2) + "\n", why);
}

std::optional<std::string> TokenStore::Add(const std::string& name, Role role, std::string& why) {
  if (!IsTokenName(name)) {
    why = "token name \"" + name + "\": use 1-64 letters, digits, '-', '_' or '.'";
    return std::nullopt;
  }
  if (role == Role::kNone) {
    why = "the role is viewer or operator";
    return std::nullopt;
  }
  for (const StoredToken& t : tokens_) {
    if (t.name == name) {
      why = "a token named " + name + " exists; remove it first";
      return std::nullopt;
    }
  }
  std::string secret;
  tokens_.push_back(MakeToken(name, role, secret));
  if (!Save(why)) {
    // The in-memory list is rolled back so it matches the file still on disk.
    tokens_.pop_back();
    return std::nullopt;
  }
  return secret;
}

bool TokenStore::Remove(const std::string& name, std::string& why) {
  const auto it = std::find_if(tokens_.begin(), tokens_.end(),
                               [&](const StoredToken& t) { return t.name == name; });
  if (it == tokens_.end()) {
    why = "no token named " + name;
    return false;
  }
  const StoredToken removed = *it;
  tokens_.erase(it);
  if (!Save(why)) {
    // The removed entry goes back at the end, so a failed save can change the list's order.
    tokens_.push_back(removed);
    return false;
  }
  return true;
}

// Neither the name nor a duplicate is checked here, and nothing is saved.
std::string TokenStore::AddRunToken(const std::string& name, Role role) {
  std::string secret;
  runTokens_.push_back(MakeToken(name, role, secret));
  return secret;
}

std::optional<TokenMatch> TokenStore::Match(const std::string& secret) const {
  std::optional<TokenMatch> found;
  // Every entry is hashed and compared, matched or not, so the time says nothing.
  for (const auto* list : {&tokens_, &runTokens_}) {
    for (const StoredToken& t : *list) {
      // found is tested after SameSecret, so every entry is still hashed; the first match wins,
      // stored tokens before run tokens.
      if (SameSecret(SaltedHash(t.salt, secret), t.hash) && !found) found = {t.name, t.role};
    }
  }
  return found;
}

}  // namespace nw::web
