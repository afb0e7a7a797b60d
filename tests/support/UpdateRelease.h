#pragma once

// Update releases for the update tests: real zip archives, a signing pair made by the test
// (never the program's built-in key), and a loopback server that offers them.

#include "support/HttpTestServer.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {
class SettingsFile;
}

namespace morvane::test {

struct ZipEntry {
  std::string name;     // ending in "/": a folder
  std::string content;  // for a symbolic link: its target
  unsigned mode = 0100644;  // the Unix mode kept in the archive (S_IFLNK | 0777 for a link)
};

// A zip archive of `entries`, as bytes.
std::string makeZip(const std::vector<ZipEntry>& entries);

// An Ed25519 pair made for one test.
struct SigningKey {
  std::array<unsigned char, 32> publicKey{};
  std::array<unsigned char, 64> secretKey{};

  SigningKey();
  std::string publicBase64() const;
  // The raw 64-byte detached signature of `data`.
  std::string sign(std::string_view data) const;
};

// "Update.inf" naming `version`, `message` and `url`, each pair on its own line.
std::string updateInf(const std::string& version, const std::string& message, const std::string& url);

// The loopback server with one release: "/Update/Update.inf" and the archive at
// "/Update/Morvane.zip", signed (".sig") with `key` unless told otherwise.
struct UpdateServer {
  HttpTestServer http;
  SigningKey key;

  static constexpr const char* kArchivePath = "/Update/Morvane.zip";
  std::string archiveUrl() const { return http.url() + kArchivePath; }

  // Offers `version` with `archive`; `signer` signs it (null: no signature at all).
  void offer(const std::string& version, const std::string& archive, const SigningKey* signer,
             const std::string& message = "New: faster search.");
  void offer(const std::string& version, const std::string& archive) { offer(version, archive, &key); }
  // "UpdateServer" and "UpdatePublicKey" of a program that trusts `key`.
  void configure(SettingsFile& settings) const;
};

// The archive of a new version: "Morvane2" (a shell script that writes its arguments to
// "restarted.txt" beside itself) and "lib/notes.txt".
std::string newVersionArchive();

// Every file below `folder` with its content, to see that nothing changed.
std::vector<std::pair<std::string, std::string>> folderSnapshot(const std::string& folder);

}  // namespace morvane::test
