// libFuzzer target: the OpenDocument text walker (.odt/.odp content.xml) on any XML-ish bytes.
#include "extract/readers/OdfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (morvane::odfXmlToText(in, 1 << 16).size() > (1 << 16)) __builtin_trap();
  return 0;
}
