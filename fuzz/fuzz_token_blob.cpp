// The protected token file: decrypting a blob (a foreign, truncated or tampered
// one must fail, never crash or yield other text), and the payload inside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "internal/infra/tokenrefresh/protect.h"
#include "internal/infra/tokenrefresh/token_file.h"

using namespace orvik;
using namespace orvik::tokenrefresh;

namespace {

const std::string kPlain = "eyJhbGciOiJIUzI1NiJ9.e30.c2ln\nrefresh-token\n900\n1700000000.000000";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The key and token files of this process live in its scratch folder.
  ::setenv("APPDATA", fuzz::ScratchDir().c_str(), 1);
  if (!Protect(kPlain).ok()) fuzz::Fail("cannot create the key", "", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);

  // The input as a blob, and as the token file.
  if (auto plain = Unprotect(in)) DecodeTokenPayload(*plain, 0);
  fuzz::WriteScratch("ridorivo/token.dpapi", in);
  ReadToken();

  // The input as the payload: what decodes and is written again reads back the same.
  if (auto t = DecodeTokenPayload(in, 1700000000); t.ok() && IsTokenText(t->AccessToken) && IsTokenText(t->RefreshToken)) {
    auto back = DecodeTokenPayload(EncodeTokenPayload(*t), 0);
    if (!back.ok() || back->AccessToken != t->AccessToken || back->RefreshToken != t->RefreshToken ||
        back->ExpiresIn != t->ExpiresIn) {
      fuzz::Fail("a token payload reads back otherwise", in, EncodeTokenPayload(*t));
    }
  }

  // A genuine blob with bytes changed by the input must fail to decrypt.
  auto blob = Protect(kPlain);
  if (!blob.ok()) fuzz::Fail("protect failed", "", blob.error().message);
  std::string tampered = *blob;
  for (size_t i = 0; i + 1 < size; i += 2) tampered[data[i] % tampered.size()] ^= data[i + 1];
  if (size % 7 == 3) tampered.resize(data[0] % tampered.size());
  auto opened = Unprotect(tampered);
  if (tampered == *blob) {
    if (!opened.ok() || *opened != kPlain) fuzz::Fail("a genuine blob does not open", kPlain, "");
  } else if (opened.ok()) {
    fuzz::Fail("a changed blob decrypts", kPlain, *opened);
  }
  return 0;
}
