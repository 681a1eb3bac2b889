/*
 * Makes random secrets as lower-case hex, salted SHA-256 hashes as hex, and a comparison of two
 * secrets, all built on crypto.h's random, hash and byte-compare calls.
 */
#include "secrets.h"

#include <vector>

#include "crypto.h"

namespace nw::web {
namespace {

std::string Hex(const unsigned char* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> data(bytes);
  RandomBytes(data.data(), data.size());
  return Hex(data.data(), data.size());
}

std::string SaltedHash(std::string_view saltHex, std::string_view secret) {
  const Sha256Digest digest = Sha256({saltHex, secret});
  return Hex(digest.data(), digest.size());
}

bool SameSecret(std::string_view a, std::string_view b) {
  // Texts of different lengths are unequal at once; only texts of equal length reach SameBytes.
  if (a.size() != b.size()) return false;
  return SameBytes(a.data(), b.data(), a.size());
}

}  // namespace nw::web
