// Random secrets and their salted hashes (crypto.h): tokens, session ids, CSRF tokens.
#pragma once

#include <string>
#include <string_view>

namespace nw::web {

// `bytes` random bytes as lower-case hex.
std::string RandomHex(std::size_t bytes);
// SHA-256 of salt and secret, as hex.
std::string SaltedHash(std::string_view saltHex, std::string_view secret);
// Equal texts, compared in time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace nw::web
