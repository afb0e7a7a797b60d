// libFuzzer target: the EPUB walkers (XHTML text, package spine) on any XML-ish bytes; a spine
// part never climbs out of the archive.
#include "extract/readers/EpubReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (morvane::xhtmlToText(in, 1 << 16).size() > (1 << 16)) __builtin_trap();
  for (const auto& part : morvane::spineDocuments(in, "OEBPS/content.opf"))
    if (part.empty() || part == ".." || part.rfind("../", 0) == 0 ||
        part.find("/../") != std::string::npos)
      __builtin_trap();
  return 0;
}
