#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// The exchange between the engine and its extractor child program over one stream socket.
// A request is a kind byte, a 32-bit little-endian length and that many payload bytes; a reply
// is a status byte, a 64-bit little-endian length and the text. One request at a time.
// The engine does not trust replies (the child may have been subverted by the file it read): a
// reply longer than the text cap or with an unknown status ends the child, and text is made
// valid UTF-8 before use. The child trusts its parent, its only peer.
namespace extractor_protocol {

inline constexpr char kWordDoc = 'D';      // payload: path; reply: text
inline constexpr char kWordX = 'X';        // payload: path; reply: text
inline constexpr char kExcel = 'L';        // payload: path; reply: spreadsheet markup
inline constexpr char kEml = 'E';          // payload: path; reply: labelled lines
inline constexpr char kEmlBare = 'e';      // payload: path; reply: lines without labels
inline constexpr char kConvertPdf = 'C';   // payload: program folder; reply: empty
inline constexpr char kOdfText = 'O';      // payload: path of an .odt/.odp; reply: text
inline constexpr char kOds = 'S';          // payload: path; reply: spreadsheet markup
inline constexpr char kXlsx = 'x';         // payload: path; reply: spreadsheet markup
inline constexpr char kPptx = 'P';         // payload: path; reply: text
inline constexpr char kEpub = 'B';         // payload: path; reply: text
inline constexpr char kOk = 'K';
inline constexpr char kFailed = 'F';

inline constexpr uint32_t kMaxRequest = 1 << 16;  // a path, or a folder

// Writes all of `data`; false when the peer is gone. Never raises SIGPIPE.
bool writeAll(int fd, std::string_view data);

// Reads exactly `size` bytes. With a deadline, gives up when it passes (timedOut set).
// False on end of stream, error or timeout.
bool readExact(int fd, char* buffer, size_t size,
               const std::chrono::steady_clock::time_point* deadline = nullptr,
               bool* timedOut = nullptr);

std::string encodeRequest(char kind, std::string_view payload);
std::string encodeReplyHeader(char status, uint64_t size);

}  // namespace extractor_protocol
}  // namespace morvane
