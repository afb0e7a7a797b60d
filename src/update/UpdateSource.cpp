/*
 * Reads the update server and public key from the settings, and builds the info URL.
 */
#include "update/UpdateSource.h"

#include "base/PathText.h"
#include "base/SettingsFile.h"
#include "update/UpdateSignature.h"

namespace morvane {

UpdateSource UpdateSource::fromSettings(const SettingsFile& settings) {
  UpdateSource source;
  // value_or applies the default only to a missing value; an empty string that arrives stays
  // empty, and enabled() reads it as off.
  source.server = settings.readKeepingEmpty("UpdateServer", "UpdateServer").value_or(kDefaultUpdateServer);
  source.publicKey = settings.get("UpdatePublicKey").value_or(kDefaultUpdatePublicKey);
  return source;
}

std::string UpdateSource::infoUrl() const {
  // The trailing slash is stripped first, so a server ending in "/" gives no "//".
  return withoutTrailingSlash(server) + "/Update/Update.inf";
}

}  // namespace morvane
