#include "internal/infra/tokenrefresh/refresh_http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "internal/infra/base/json_util.h"
#include "internal/infra/tokenrefresh/jwt.h"
#include "internal/infra/tokenrefresh/token_file.h"

namespace orvik::tokenrefresh {
namespace {

std::string trimLineEnds(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

struct Body {
  std::string data;
  size_t limit = 0;
  bool overflow = false;
};

size_t collect(char* ptr, size_t size, size_t nmemb, void* user) {
  auto* body = static_cast<Body*>(user);
  size_t n = size * nmemb;
  if (body->data.size() + n > body->limit) {
    body->overflow = true;
    return 0;  // aborts the transfer
  }
  body->data.append(ptr, n);
  return n;
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Answer {
  std::string access;
  std::string refresh;
  int64_t expiresIn = 0;
};

// The answer's members are matched without regard to case, as the tool's own
// JSON reader does; a member of the wrong type makes the answer unusable.
bool parseAnswer(const std::string& text, Answer& out) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return false;
  if (const auto* m = jsonutil::FindMemberFold(j, "access_token"); m && !m->is_null()) {
    if (!m->is_string()) return false;
    out.access = m->get<std::string>();
  }
  if (const auto* m = jsonutil::FindMemberFold(j, "refresh_token"); m && !m->is_null()) {
    if (!m->is_string()) return false;
    out.refresh = m->get<std::string>();
  }
  if (const auto* m = jsonutil::FindMemberFold(j, "expires_in"); m && !m->is_null()) {
    if (!m->is_number_integer()) return false;
    if (m->is_number_unsigned() && m->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
    out.expiresIn = m->get<int64_t>();
  }
  return true;
}

}  // namespace

int doRefreshHTTP(const std::string& gatewayURL) { return doRefreshHTTP(gatewayURL, RefreshHttpOptions{}); }

int doRefreshHTTP(const std::string& gatewayURL, const RefreshHttpOptions& options) {
  auto stored = ReadToken();
  if (!stored) return kRefreshPermanent;
  std::string access = trimLineEnds(stored->AccessToken);
  // A token outside the JWT alphabet could smuggle header lines into the request.
  if (access.empty() || !IsTokenText(access)) return kRefreshPermanent;

  std::string url = gatewayURL + "/auth/refresh";
  std::string body = "{}";
  if (!stored->RefreshToken.empty()) body = nlohmann::json{{"refresh_token", stored->RefreshToken}}.dump();

  initCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return kRefreshTransient;
  curl_slist* rawHeaders = nullptr;
  rawHeaders = curl_slist_append(rawHeaders, ("Authorization: Bearer " + access).c_str());
  rawHeaders = curl_slist_append(rawHeaders, "Content-Type: application/json");
  rawHeaders = curl_slist_append(rawHeaders, "Accept: application/json");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(rawHeaders, &curl_slist_free_all);
  if (!headers) return kRefreshTransient;

  Body answer;
  answer.limit = options.maxResponseBytes;
  CURL* h = curl.get();
  bool built = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count())) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size())) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer) == CURLE_OK;
  if (built && !options.caFile.empty()) built = curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str()) == CURLE_OK;
  if (!built) return kRefreshTransient;

  CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // An answer cut off at the size cap still has its status; any other failure
  // (connection, TLS, time-out) means no usable answer arrived.
  if (rc != CURLE_OK && !answer.overflow) return kRefreshTransient;
  if (status == 401 || status == 403) return kRefreshPermanent;
  if (status >= 500) return kRefreshTransient;
  if (status != 200) return kRefreshPermanent;
  if (answer.overflow) return kRefreshPermanent;  // larger than any token reply

  Answer parsed;
  if (!parseAnswer(answer.data, parsed) || parsed.access.empty()) return kRefreshPermanent;
  if (!IsTokenText(parsed.access) || !IsTokenText(parsed.refresh)) return kRefreshPermanent;

  int64_t lifetime = 0;
  if (parsed.expiresIn > 0) {
    lifetime = parsed.expiresIn;
  } else if (stored->ExpiresIn > 0) {
    lifetime = stored->ExpiresIn;
  } else if (int64_t exp = GetJwtExp(parsed.access); exp > 0 && exp - NowUnix() > 0) {
    lifetime = exp - NowUnix();
  } else {
    lifetime = kDefaultLifetimeSeconds;
  }
  std::string refresh = parsed.refresh.empty() ? stored->RefreshToken : parsed.refresh;
  auto outcome = StoreTokenIfUnchanged(stored->AccessToken, parsed.access, refresh, lifetime);
  if (!outcome) return kRefreshTransient;
  return kRefreshOK;
}

}  // namespace orvik::tokenrefresh
