/*
 * Checks a value against the settings keys the program knows before it is stored. A refusal
 * message names the allowed values and shows the refused value with control characters escaped.
 */
#include "base/SettingValues.h"

#include "base/Text.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <strings.h>

namespace morvane {
namespace {

bool sameKey(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

std::optional<std::string> oneOf(const std::string& key, const std::string& value,
                                 std::initializer_list<const char*> allowed) {
  // Keys match ignoring case but values must match exactly; for YES and NO the message lists "YES"
  // or "NO".
  if (std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; })) return std::nullopt;
  std::string list;
  for (const char* a : allowed) list += std::string(list.empty() ? "" : " or ") + "\"" + a + "\"";
  return key + " takes " + list + ", not \"" + escapeControlCharacters(value) + "\"";
}

}  // namespace

std::optional<std::string> refusedSettingValue(const std::string& key, const std::string& value) {
  if (sameKey(key, "SearchMode")) return oneOf(key, value, {"FileContent", "FileName"});
  if (sameKey(key, "NetworkStatus")) return oneOf(key, value, {"ON", "Off"});
  if (sameKey(key, "monitorFilesChange") || sameKey(key, "catalogueHiddenFolders"))
    return oneOf(key, value, {"YES", "NO"});
  // Sizes must parse whole as a 32-bit number above 0, so "0", "-5" and "12px" are refused.
  for (const char* size : {"MainFormWidth", "MainFormHeight", "Panel1Height"}) {
    if (!sameKey(key, size)) continue;
    const auto n = parseDecimal<int32_t>(value);
    if (n && *n > 0) return std::nullopt;
    return key + " takes a number of pixels above 0, not \"" + escapeControlCharacters(value) + "\"";
  }
  // Any 32-bit decimal is accepted, negative included, since DOS date-times after 2043 are
  // negative.
  for (const char* date : {"ExitTime", "theFirstTimeRunProgram"}) {
    if (sameKey(key, date) && !parseDecimal<int32_t>(value))
      return key + " takes a DOS date-time as a decimal number, not \"" + escapeControlCharacters(value) + "\"";
  }
  for (const char* address : {kOnlineManualKey, kContactUsKey, kHomePageKey}) {
    if (!sameKey(key, address)) continue;
    const bool web = value.starts_with("https://") || value.starts_with("http://");
    if (value.empty()) return std::nullopt;  // unset: the menu item is disabled
    // A blank, tab or line break anywhere in the address refuses it, as does any other scheme.
    if (web && value.find_first_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return key + " takes an http:// or https:// address, not \"" + escapeControlCharacters(value) + "\"";
  }
  return std::nullopt;
}

}  // namespace morvane
