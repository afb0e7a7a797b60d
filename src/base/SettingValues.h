#pragma once

#include <optional>
#include <string>

namespace morvane {

// Keys that hold web addresses the Help menu opens; unset, their item is disabled.
inline constexpr const char* kOnlineManualKey = "OnlineManualUrl";
inline constexpr const char* kContactUsKey = "ContactUsUrl";
inline constexpr const char* kHomePageKey = "HomePageUrl";

// For a key whose values the program knows ("SearchMode", "NetworkStatus", the window sizes,
// the Help addresses ...; key names compared ignoring case, as the file does): why `value`
// cannot be stored under it, or nullopt when it can. Unknown keys take any value. Help
// addresses must be http or https, so that a stored value cannot make the menu run a local
// file or another scheme's handler.
std::optional<std::string> refusedSettingValue(const std::string& key, const std::string& value);

}  // namespace morvane
