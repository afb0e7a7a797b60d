// libFuzzer target: the RTF reader on any bytes.
#include "extract/readers/RtfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto text = morvane::rtfToText(in, 1 << 16);
  if (text.size() > (1 << 16)) __builtin_trap();
  return 0;
}
