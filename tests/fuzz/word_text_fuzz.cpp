// libFuzzer target: the Word text-stream decoder. The input is split into the WordDocument
// stream and the two table streams at the first two 0xFF 0xFE 0xFD markers.
#include "extract/readers/WordTextDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string_view parts[3];
  for (int i = 0; i < 2; ++i) {
    size_t cut = in.find("\xFF\xFE\xFD");
    if (cut == std::string_view::npos) break;
    parts[i] = in.substr(0, cut);
    in.remove_prefix(cut + 3);
  }
  (parts[0].empty() ? parts[0] : parts[2]) = in;
  auto text = morvane::decodeWordText({parts[0], parts[1], parts[2]}, 1 << 16);
  if (text.size() > (1 << 16)) __builtin_trap();
  return 0;
}
