#pragma once

#include <string>

namespace morvane {

class SettingsFile;

// Where updates come from and who must have signed them, from the settings:
// "UpdateServer" (base URL; absent: the maker's server over HTTPS; written empty: no update
// check at all) and "UpdatePublicKey" (absent: kDefaultUpdatePublicKey).
struct UpdateSource {
  std::string server;     // empty: checks are turned off
  std::string publicKey;  // base64 of the Ed25519 public key

  static UpdateSource fromSettings(const SettingsFile& settings);

  bool enabled() const { return !server.empty(); }
  // server + "/Update/Update.inf", one "/" between them.
  std::string infoUrl() const;
};

inline constexpr const char* kDefaultUpdateServer = "https://www.morvane.com";

}  // namespace morvane
