#pragma once
// The session layer's view of the stored backend token and of the background
// refresher.

#include <cstdint>
#include <memory>
#include <string>

#include "internal/infra/base/result.h"
#include "internal/infra/tokenrefresh/refresher.h"

namespace orvik::session {

struct SessionToken {
  std::string AccessToken;
  std::string RefreshToken;
  int64_t ExpiresIn = 0;
  double IssuedAt = 0;

  // True when the access or the refresh token is non-blank.
  bool HasCredentials() const;
  bool IsExpired() const;
};

// The stored token (the token file's read errors unchanged).
Result<SessionToken> ReadSessionToken();

// The gateway URL of an RC file, normalised; "" when it has none.
std::string GetGatewayURL(const std::string& rcPath);

// One immediate refresh against `gatewayURL`; the refresh result code (0 success).
int TestSessionRefresh(const std::string& gatewayURL);

// Holds the one token refresher of the application.
class SessionRefresher {
 public:
  SessionRefresher() : refresher_(std::make_unique<tokenrefresh::TokenRefresher>()) {}
  explicit SessionRefresher(tokenrefresh::Schedule schedule)
      : refresher_(std::make_unique<tokenrefresh::TokenRefresher>(std::move(schedule))) {}
  void Start(const std::string& gatewayURL) { refresher_->Start(gatewayURL); }
  void Stop() { refresher_->Stop(); }
  bool IsRunning() const { return refresher_->IsRunning(); }

 private:
  std::unique_ptr<tokenrefresh::TokenRefresher> refresher_;
};

}  // namespace orvik::session
