/*
 * Builds update releases for tests. makeZip writes a libzip archive in a temporary folder and
 * returns its bytes. SigningKey makes a libsodium Ed25519 pair and detached signatures.
 * UpdateServer.offer puts Update.inf, the archive and, with a signer, its ".sig" on the loopback
 * server, and configure points a program's settings at that server and public key. folderSnapshot
 * captures a folder so it can be compared before and after.
 */
#include "support/UpdateRelease.h"

#include "base/SettingsFile.h"
#include "support/TempDir.h"

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace morvane::test {

std::string makeZip(const std::vector<ZipEntry>& entries) {
  // The archive is read back into memory before dir leaves scope and deletes it.
  TempDir dir;
  const std::string path = dir.file("archive.zip");
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open");
  for (const ZipEntry& entry : entries) {
    zip_int64_t index;
    if (!entry.name.empty() && entry.name.back() == '/') {
      index = zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The buffer is not copied; entries outlive zip_close, which is when libzip reads it.
      zip_source_t* source = zip_source_buffer(zip, entry.content.data(), entry.content.size(), 0);
      index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    if (index < 0) throw std::runtime_error("zip add " + entry.name);
    // The Unix mode goes in the upper 16 bits: 0100755 marks an executable regular file, 040755 a
    // folder.
    zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, zip_uint32_t(entry.mode) << 16);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
  return readFile(path);
}

SigningKey::SigningKey() {
  // sodium_init returns 1 when it is already initialised, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  crypto_sign_keypair(publicKey.data(), secretKey.data());
}

std::string SigningKey::publicBase64() const {
  // Sized for a 32-byte key in the original Base64 variant, including the terminating NUL.
  char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(out, sizeof out, publicKey.data(), publicKey.size(), sodium_base64_VARIANT_ORIGINAL);
  return out;
}

std::string SigningKey::sign(std::string_view data) const {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), secretKey.data());
  return signature;
}

std::string updateInf(const std::string& version, const std::string& message, const std::string& url) {
  // Example: ("1.3.0", "Hi", "u") gives
  // "#version_Begin1.3.0#version_End\r\n#message_BeginHi#message_End\r\n#URL_Beginu#URL_End\r\n".
  return "#version_Begin" + version + "#version_End\r\n#message_Begin" + message + "#message_End\r\n#URL_Begin" +
         url + "#URL_End\r\n";
}

void UpdateServer::offer(const std::string& version, const std::string& archive, const SigningKey* signer,
                         const std::string& message) {
  http.set("/Update/Update.inf", {200, updateInf(version, message, archiveUrl())});
  http.set(kArchivePath, {200, archive});
  // With a null signer no ".sig" path is set at all.
  if (signer) http.set(std::string(kArchivePath) + ".sig", {200, signer->sign(archive)});
}

void UpdateServer::configure(SettingsFile& settings) const {
  settings.set("UpdateServer", http.url());
  settings.set("UpdatePublicKey", key.publicBase64());
}

std::string newVersionArchive() {
  // The script writes each argument on its own line; "lib/notes.txt" takes the default mode
  // 0100644.
  return makeZip({{"Morvane2", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/restarted.txt\"\n", 0100755},
                  {"lib/", "", 040755},
                  {"lib/notes.txt", "version 1.3.0"}});
}

std::vector<std::pair<std::string, std::string>> folderSnapshot(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    files.emplace_back(entry.path().string(), entry.is_regular_file() ? readFile(entry.path().string()) : "<folder>");
  // Sorting by path makes the result independent of directory iteration order.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace morvane::test
