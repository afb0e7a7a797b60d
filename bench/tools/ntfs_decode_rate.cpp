// ntfs_decode_rate IMAGE [ROUNDS]: reads the master file table of an NTFS image (or device) into
// a catalogue ROUNDS times and prints the best rate in records per second, with entries and bytes
// per entry. Run it twice to measure with the image in the page cache.
#include "catalogue/CatalogueTables.h"
#include "catalogue/DriveLoad.h"
#include "catalogue/ntfs/NtfsReader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  using namespace morvane;
  if (argc < 2) {
    std::fprintf(stderr, "usage: ntfs_decode_rate IMAGE [ROUNDS]\n");
    return 2;
  }
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  double best = 1e100;
  size_t entries = 0, bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    CatalogueTables t;
    t.DriveLetters.push_back("/");
    t.DriveFolders.emplace_back();
    DriveLoad load{t, 0, 0, {}, {}, {}};
    auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!ReadNtfsVolume(load, argv[1], &error)) {
      std::fprintf(stderr, "ntfs_decode_rate: %s\n", error.c_str());
      return 1;
    }
    t.FileInfoArr.shrink_to_fit();
    t.names.shrinkToFit();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s;
    size_t folders = 0;
    for (const auto& f : t.DriveFolders[0].FolderArr) folders += f.FolderName.length != 0;
    entries = t.FileInfoArr.size() + folders;
    bytes = t.memoryBytes();
  }
  std::printf("entries %zu\nseconds %.3f\nrecords per second %.0f\nbytes per entry %.1f\n",
              entries, best, best > 0 ? double(entries) / best : 0.0,
              entries ? double(bytes) / double(entries) : 0.0);
  return 0;
}
