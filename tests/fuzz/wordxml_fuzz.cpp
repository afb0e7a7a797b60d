// libFuzzer target: the .docx body walker on any XML-ish bytes, and the UTF-8 repair.
#include "extract/readers/TextEncoding.h"
#include "extract/readers/WordXReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  morvane::wordXmlToText(in, 1 << 16);
  auto clean = morvane::sanitizeUtf8(in);
  if (morvane::sanitizeUtf8(clean) != clean) __builtin_trap();
  morvane::utf16leToUtf8(in);
  return 0;
}
