/*
 * Folds a UTF-8 name to the form name search compares. ASCII names only lower A to Z byte by byte.
 * Other names go through an ICU case map kept per thread, and the input comes back unchanged
 * whenever ICU cannot fold it. isFolded answers the same question without building a string for
 * ASCII names.
 */
#include "catalogue/NameFolding.h"

#include <unicode/ucasemap.h>

#include <memory>

namespace morvane {
namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

}  // namespace

std::string foldName(std::string_view name) {
  if (isAscii(name)) {
    std::string out(name);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  // A case map per thread: opening one costs more than folding a name.
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  // If the map failed to open, that thread keeps a null map, and every non-ASCII name it folds
  // comes back unchanged.
  if (!map) return std::string(name);
  // Full folding can lengthen text, so the first try allows three times the bytes. A longer result
  // reports its needed length in n, and the name is folded again at that size.
  std::string out(name.size() * 3 + 8, '\0');
  status = U_ZERO_ERROR;
  int32_t n = ucasemap_utf8FoldCase(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                    name.data(), static_cast<int32_t>(name.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(n), '\0');
    status = U_ZERO_ERROR;
    n = ucasemap_utf8FoldCase(map.get(), out.data(), static_cast<int32_t>(out.size()),
                              name.data(), static_cast<int32_t>(name.size()), &status);
  }
  if (U_FAILURE(status) || n < 0) return std::string(name);
  out.resize(static_cast<size_t>(n));
  return out;
}

bool isFolded(std::string_view name) {
  if (isAscii(name)) {
    for (char c : name)
      if (c >= 'A' && c <= 'Z') return false;
    return true;
  }
  return foldName(name) == name;
}

}  // namespace morvane
