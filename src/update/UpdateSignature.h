#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane {

using UpdatePublicKey = std::array<unsigned char, 32>;

// The maker's Ed25519 public key for update archives, base64. Its private key is kept offline
// by whoever publishes releases and is never part of the sources; "UpdatePublicKey" in the
// settings replaces it (a private build, or tests with their own pair).
inline constexpr const char* kDefaultUpdatePublicKey = "Z8Lz1zsoDau8F/+5X62ns5opjx/6r7ydjwcgkx8K/qw=";

// A key as the settings hold it: base64 of exactly 32 bytes. nullopt for anything else.
std::optional<UpdatePublicKey> decodeUpdatePublicKey(std::string_view base64);

// True when `signature` is the raw 64-byte detached Ed25519 signature of `archive` made with
// the private half of `key` (what libsodium's crypto_sign_detached and
// `openssl pkeyutl -sign -rawin` make). Anything else, another length included, is false.
bool verifyArchiveSignature(std::string_view archive, std::string_view signature, const UpdatePublicKey& key);

}  // namespace morvane
