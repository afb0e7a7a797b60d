/*
 * Builds the texts for the port-in-use check and turns what the user typed at the port prompt into
 * a port number.
 */
#include "lan/PortPrompt.h"

namespace morvane::lan {

std::string portInUseMessage(uint16_t port) {
  return "Morvane default port " + std::to_string(port) + " is using by other program";
}

std::string portPromptText(uint16_t port) {
  return "Morvane default port " + std::to_string(port) +
         " is using by other program,enter new port";
}

std::optional<uint16_t> parsePortEntry(const std::string& entry) {
  // Five digits at most keeps std::stoi from overflowing.
  if (entry.empty() || entry.size() > 5) return std::nullopt;
  for (char c : entry)
    if (c < '0' || c > '9') return std::nullopt;
  int port = std::stoi(entry);
  // "0" and "70000" are refused here; "08080" gives 8080.
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

}  // namespace morvane::lan
