#pragma once
// The one HTTP exchange the application makes itself: refreshing the backend
// token at "<gateway>/auth/refresh".

#include <chrono>
#include <string>

namespace orvik::tokenrefresh {

// Result codes of one refresh attempt.
inline constexpr int kRefreshOK = 0;
inline constexpr int kRefreshPermanent = 1;  // nothing to refresh, rejected, or an unusable answer
inline constexpr int kRefreshTransient = 2;  // not sent, no answer, server error, or not stored

struct RefreshHttpOptions {
  std::chrono::milliseconds timeout{30000};  // the whole exchange
  size_t maxResponseBytes = 64 * 1024;
  std::string caFile;  // extra trust anchor; empty: the system's store
};

// One refresh: reads the token file, posts the refresh request, stores the new
// token. Only http and https are spoken, redirects are not followed, TLS
// certificates and host names are verified.
int doRefreshHTTP(const std::string& gatewayURL);
int doRefreshHTTP(const std::string& gatewayURL, const RefreshHttpOptions& options);

}  // namespace orvik::tokenrefresh
