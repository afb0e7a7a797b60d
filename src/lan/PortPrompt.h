#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane::lan {

// The texts of the port check: shown when another program holds the LAN port, and the prompt
// that asks for another port for this run.
std::string portInUseMessage(uint16_t port);
std::string portPromptText(uint16_t port);
inline constexpr const char* kPortPromptTitle = "Set Port";
inline constexpr const char* kPortMustBeInteger = "Port must be integer";
// The port typed at the prompt: digits only, 1 to 65535; nullopt gives kPortMustBeInteger.
std::optional<uint16_t> parsePortEntry(const std::string& entry);

}  // namespace morvane::lan
