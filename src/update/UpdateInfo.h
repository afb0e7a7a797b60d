#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// The three values of "Update.inf" as the update server sends them.
struct UpdateInfo {
  std::string version;  // between "#version_Begin" and "#version_End"
  std::string message;  // between "#message_Begin" and "#message_End"
  std::string url;      // between "#URL_Begin" and "#URL_End": the update archive
};

// Reads the reply of the update server. Trusts nothing in it: each value is exactly the bytes
// between the first occurrence of its begin marker and the first occurrence of its end marker,
// nothing trimmed (a line break there belongs to the value); the order of the pairs and any
// text around them do not matter. nullopt when a marker is missing or the first end marker
// comes before the end of the first begin marker.
std::optional<UpdateInfo> parseUpdateInfo(std::string_view reply);

}  // namespace morvane
