// libFuzzer target: tag removal must end, shrink, and leave no "<".
#include "extract/readers/TagRemoval.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto out = morvane::removeTags(in);
  if (out.size() > in.size() || out.find('<') != std::string::npos) __builtin_trap();
  return 0;
}
