#include "internal/service/session/session_token.h"

#include "internal/infra/base/strings.h"
#include "internal/infra/tokenrefresh/refresh_http.h"
#include "internal/infra/tokenrefresh/token_file.h"
#include "internal/service/core/rc_read.h"

namespace orvik::session {

bool SessionToken::HasCredentials() const {
  return !str::TrimView(AccessToken).empty() || !str::TrimView(RefreshToken).empty();
}

bool SessionToken::IsExpired() const {
  return tokenrefresh::TokenData{AccessToken, RefreshToken, ExpiresIn, IssuedAt}.IsExpired();
}

Result<SessionToken> ReadSessionToken() {
  auto t = tokenrefresh::ReadToken();
  if (!t) return t.error();
  return SessionToken{t->AccessToken, t->RefreshToken, t->ExpiresIn, t->IssuedAt};
}

std::string GetGatewayURL(const std::string& rcPath) { return core::GetGatewayURL(rcPath); }

int TestSessionRefresh(const std::string& gatewayURL) { return tokenrefresh::doRefreshHTTP(gatewayURL); }

}  // namespace orvik::session
