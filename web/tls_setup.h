// The TLS side of the server: a context from the given certificate and key, or from a
// self-signed pair made on first start and kept in the state folder.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

namespace nw::web {

// <state>/tls-cert.pem and <state>/tls-key.pem, made when missing (EC P-256, ten years, the
// listen address and localhost as names). False with `why`.
bool EnsureSelfSigned(const std::string& stateDir, const std::string& hostName,
                      std::string& certPath, std::string& keyPath, std::string& why);

// TLS 1.2 and newer. Nothing with `why` when the files do not load.
std::unique_ptr<boost::asio::ssl::context> MakeTlsContext(const std::string& certPath,
                                                          const std::string& keyPath,
                                                          std::string& why);

}  // namespace nw::web
