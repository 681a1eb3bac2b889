// The tokens programs and people log in with. Made offline (`nodewright-web token add`), shown
// once, kept as salted SHA-256 hashes in <state>/tokens.json (mode 0600).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "access.h"

namespace nw::web {

struct StoredToken {
  std::string name;
  Role role = Role::kViewer;
  std::string salt;  // hex
  std::string hash;  // hex SHA-256 of salt and token
  std::string created;
};

struct TokenMatch {
  std::string name;
  Role role = Role::kNone;
};

class TokenStore {
 public:
  explicit TokenStore(std::string stateDir);

  // Reads the file; a missing file is an empty store. False with `why` when it does not read.
  bool Load(std::string& why);
  // Adds a token and saves; the new token's text, or nothing with `why` (the name is taken, not a
  // name, or the file cannot be written).
  std::optional<std::string> Add(const std::string& name, Role role, std::string& why);
  bool Remove(const std::string& name, std::string& why);
  const std::vector<StoredToken>& tokens() const { return tokens_; }
  bool empty() const { return tokens_.empty(); }

  // The token that `secret` is, compared against every stored hash in constant time.
  std::optional<TokenMatch> Match(const std::string& secret) const;

  // A token for this run only (the loopback log-in link): kept in memory, never in the file.
  std::string AddRunToken(const std::string& name, Role role);

 private:
  bool Save(std::string& why) const;
  std::string path_;
  std::vector<StoredToken> tokens_;
  std::vector<StoredToken> runTokens_;
};

// Letters, digits, '-', '_' and '.', 1 to 64 of them.
bool IsTokenName(const std::string& name);

}  // namespace nw::web
