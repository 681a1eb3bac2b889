// CNG: BCryptGenRandom with the system's preferred generator, and the SHA-256 provider.
#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

#include "crypto.h"

namespace nw::web {
namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

// One SHA-256 provider for the process, opened on first use (the open is the costly part).
BCRYPT_ALG_HANDLE Sha256Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!Succeeded(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      return BCRYPT_ALG_HANDLE{nullptr};
    }
    return handle;
  }();
  if (provider == nullptr) throw std::runtime_error("no SHA-256 provider in BCrypt");
  return provider;
}

}  // namespace

void RandomBytes(unsigned char* data, std::size_t size) {
  if (!Succeeded(BCryptGenRandom(nullptr, data, static_cast<ULONG>(size),
                                 BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    throw std::runtime_error("no random bytes from BCryptGenRandom");
  }
}

Sha256Digest Sha256(std::initializer_list<std::string_view> parts) {
  Sha256Digest digest{};
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = Succeeded(BCryptCreateHash(Sha256Provider(), &hash, nullptr, 0, nullptr, 0, 0));
  for (const std::string_view part : parts) {
    // BCryptHashData takes a non-const pointer but only reads the input.
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(part.data()));
    ok = ok && Succeeded(BCryptHashData(hash, bytes, static_cast<ULONG>(part.size()), 0));
  }
  ok = ok && Succeeded(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  if (hash != nullptr) BCryptDestroyHash(hash);
  if (!ok) throw std::runtime_error("SHA-256 failed in BCrypt");
  return digest;
}

bool SameBytes(const char* a, const char* b, std::size_t size) {
  // Every byte is looked at; volatile keeps the compiler from stopping at the first difference.
  volatile unsigned char differ = 0;
  for (std::size_t i = 0; i < size; ++i) {
    differ = static_cast<unsigned char>(differ | (a[i] ^ b[i]));
  }
  return differ == 0;
}

}  // namespace nw::web
