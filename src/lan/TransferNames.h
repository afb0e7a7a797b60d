#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::lan {

// The TCP port the requester of a file listens on; the owner connects to it.
inline constexpr uint16_t kFileTransferPort = 1997;

// The file-name part of a peer's path, reduced to a plain name that can only land in the
// folder it is saved to: the text after the last "/" or "\", control characters dropped, and
// "", "." or ".." replaced by "file". A name longer than 255 bytes keeps its end (the
// extension) within that.
std::string plainFileName(std::string_view remotePath);

// "name (2).ext", "name (3).ext", ... for the n-th choice of a name that is taken; n = 1 is
// the name itself.
std::string numberedName(const std::string& name, int n);

// The header line the owner writes first on the connection: "[SendFile]" and the fields
// FileName and FileSize built like LAN message fields, ended by CR LF.
std::string buildSendFileHeader(std::string_view fileName, uint64_t fileSize);

struct SendFileHeader {
  std::string FileName;
  uint64_t FileSize = 0;
};
// Reads one header line (without its line end); nullopt when it holds no "[SendFile]" or its
// FileSize is not a decimal number.
std::optional<SendFileHeader> parseSendFileHeader(std::string_view line);

}  // namespace morvane::lan
