/*
 * Decodes the base64 update key and checks detached Ed25519 signatures with libsodium.
 */
#include "update/UpdateSignature.h"

#include <sodium.h>

namespace morvane {

std::optional<UpdatePublicKey> decodeUpdatePublicKey(std::string_view base64) {
  // sodium_init returns 1 when already initialised; only a negative value is a failure.
  if (sodium_init() < 0) return std::nullopt;
  UpdatePublicKey key{};
  size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored, so a blank or line break fails. The end check refuses trailing
  // text, and the length check refuses a short key.
  if (sodium_base642bin(key.data(), key.size(), base64.data(), base64.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != key.size() || end != base64.data() + base64.size())
    return std::nullopt;
  return key;
}

bool verifyArchiveSignature(std::string_view archive, std::string_view signature, const UpdatePublicKey& key) {
  // crypto_sign_verify_detached reads exactly crypto_sign_BYTES, so any other length is refused
  // before it is called.
  if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(archive.data()), archive.size(),
                                     key.data()) == 0;
}

}  // namespace morvane
