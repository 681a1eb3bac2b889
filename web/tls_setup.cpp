/*
 * Makes a self-signed EC certificate and key when the state folder lacks them, and builds a server
 * TLS context from certificate and key files. MakePair builds both in memory, Pem writes each into
 * a memory BIO and copies it out, and EnsureSelfSigned stores them with WriteStateFile.
 * MakeTlsContext only reads files, so the pair must be on disk before it is given those paths.
 */
#include "tls_setup.h"

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>

#include "state_files.h"

namespace nw::web {
namespace {

std::string OpenSslError() {
  char text[256] = "unknown OpenSSL error";
  // ERR_get_error takes the oldest queued error; with an empty queue the default text stays.
  if (const unsigned long e = ERR_get_error(); e != 0) ERR_error_string_n(e, text, sizeof text);
  return text;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string AltNames(const std::string& host) {
  std::string names = "DNS:localhost,IP:127.0.0.1";
  if (host.empty() || host == "localhost" || host == "127.0.0.1") return names;
  const bool ip = host.find_first_not_of("0123456789.:") == std::string::npos;
  return names + (ip ? ",IP:" : ",DNS:") + host;
}

template <typename Writer>
std::string Pem(Writer write) {
  // A failed write or BIO allocation gives an empty string, which MakePair treats as failure.
  BIO* bio = BIO_new(BIO_s_mem());
  std::string text;
  if (bio != nullptr && write(bio)) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    text.assign(data, static_cast<std::size_t>(size));
  }
  BIO_free(bio);
  return text;
}

bool MakePair(const std::string& host, std::string& certPem, std::string& keyPem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key != nullptr && cert != nullptr;
  if (ok) {
    // 2 is the zero-based value for an X.509 version 3 certificate, which the extension below
    // needs.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(time(nullptr)));
    // Valid from an hour before now, so a client clock up to an hour behind still accepts it; the
    // end, 10 × 365 days, is 315,360,000 seconds on.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    const std::string cn = "nodewright-web " + (host.empty() ? std::string("localhost") : host);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    // Issuer equals subject, and the extension context names cert as both, since it signs itself.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext =
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, AltNames(host).c_str());
    ok = ext != nullptr && X509_add_ext(cert, ext, -1) == 1 &&
         X509_sign(cert, key, EVP_sha256()) > 0;
    X509_EXTENSION_free(ext);
  }
  if (ok) {
    certPem = Pem([&](BIO* b) { return PEM_write_bio_X509(b, cert) == 1; });
    keyPem = Pem([&](BIO* b) {
      return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    ok = !certPem.empty() && !keyPem.empty();
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

bool EnsureSelfSigned(const std::string& stateDir, const std::string& host, std::string& certPath,
                      std::string& keyPath, std::string& why) {
  certPath = stateDir + "/tls-cert.pem";
  keyPath = stateDir + "/tls-key.pem";
  // Existing files are reused as they are, whatever host they were made for.
  if (Exists(certPath) && Exists(keyPath)) return true;
  std::string certPem, keyPem;
  if (!MakePair(host, certPem, keyPem)) {
    why = "cannot make a self-signed certificate: " + OpenSslError();
    return false;
  }
  // The key is written first; if the certificate write then fails, the next start finds it missing
  // and makes a new pair, overwriting the key.
  return WriteStateFile(keyPath, keyPem, why) && WriteStateFile(certPath, certPem, why);
}

std::unique_ptr<boost::asio::ssl::context> MakeTlsContext(const std::string& certPath,
                                                          const std::string& keyPath,
                                                          std::string& why) {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                       ssl::context::single_dh_use);
  boost::system::error_code ec;
  context->use_certificate_chain_file(certPath, ec);
  if (ec) {
    why = certPath + ": " + ec.message();
    return nullptr;
  }
  context->use_private_key_file(keyPath, ssl::context::pem, ec);
  if (ec) {
    why = keyPath + ": " + ec.message();
    return nullptr;
  }
  return context;
}

}  // namespace nw::web
