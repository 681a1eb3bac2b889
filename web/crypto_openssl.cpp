/*
 * Implements crypto.h on OpenSSL: random bytes come from RAND_bytes, SHA-256 runs through an EVP
 * digest context fed each part in order, and comparison goes through CRYPTO_memcmp.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "crypto.h"

namespace nw::web {

void RandomBytes(unsigned char* data, std::size_t size) {
  if (RAND_bytes(data, static_cast<int>(size)) != 1) {
    throw std::runtime_error("no random bytes from OpenSSL");
  }
}

Sha256Digest Sha256(std::initializer_list<std::string_view> parts) {
  Sha256Digest digest{};
  unsigned int size = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // ok chains every step, so once one fails the rest are skipped, yet the context is still freed
  // before throwing.
  bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
  for (const std::string_view part : parts) {
    ok = ok && EVP_DigestUpdate(ctx, part.data(), part.size()) == 1;
  }
  ok = ok && EVP_DigestFinal_ex(ctx, digest.data(), &size) == 1 && size == digest.size();
  EVP_MD_CTX_free(ctx);
  if (!ok) throw std::runtime_error("SHA-256 failed in OpenSSL");
  return digest;
}

bool SameBytes(const char* a, const char* b, std::size_t size) {
  return CRYPTO_memcmp(a, b, size) == 0;
}

}  // namespace nw::web
