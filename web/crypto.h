// The few cryptographic primitives the server needs beyond TLS, from the platform's own library:
// OpenSSL on Linux (crypto_openssl.cpp), CNG (BCrypt) on Windows (crypto_windows.cpp). Both give
// the same SHA-256, so a token file moves between them.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace nw::web {

using Sha256Digest = std::array<unsigned char, 32>;

// Fills `data` from the system's cryptographic random source; throws when it cannot.
void RandomBytes(unsigned char* data, std::size_t size);
// SHA-256 of the parts one after another; throws when the library fails.
Sha256Digest Sha256(std::initializer_list<std::string_view> parts);
// Equal bytes, compared in time that does not depend on where they differ.
bool SameBytes(const char* a, const char* b, std::size_t size);

}  // namespace nw::web
