// libFuzzer target: the .pptx slide walker and the relationship reader on any XML-ish bytes.
#include "extract/readers/OpcRelationships.h"
#include "extract/readers/PptxReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (morvane::pptxSlideXmlToText(in, 1 << 16).size() > (1 << 16)) __builtin_trap();
  for (const auto& r : morvane::relationshipsFromXml(in, "ppt/slides/slide1.xml"))
    if (r.target.empty() || r.target.front() == '/' || r.target == ".." ||
        r.target.rfind("../", 0) == 0 || r.target.find("/../") != std::string::npos)
      __builtin_trap();
  return 0;
}
