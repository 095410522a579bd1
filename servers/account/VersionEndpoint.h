#pragma once
// POST /version: the answer every client asks for at start-up, the AES ciphertext of the
// ServerResponseMessageVersion made from the switches in the database. The request is a form
// (the client sends one empty field "rec"), which the answer does not depend on.
#include <memory>

#include <boost/asio/thread_pool.hpp>
#include <spdlog/logger.h>

#include "platform/crypto/AesCbc.h"
#include "servers/account/HttpsEndpoint.h"
#include "servers/account/Storage.h"

namespace accountserver {

inline constexpr const char* kVersionPath = "/version";

HttpsEndpoint::Handler versionHandler(Storage& storage, const platform::AesCbc& cipher, boost::asio::thread_pool& db,
                                      std::shared_ptr<spdlog::logger> log);

}  // namespace accountserver
