/*
 * Opens a .doc file as an OLE compound file with libgsf, reads its WordDocument, 0Table and 1Table
 * streams whole into memory and hands them to decodeWordText. A file that cannot be opened gives
 * an empty string; a missing, empty or oversized stream is passed on empty.
 */
#include "extract/readers/WordDocReader.h"

#include "extract/readers/WordTextDecoder.h"

#include <gsf/gsf.h>

namespace morvane {
namespace {

// A Word text stream larger than this is not a document we can index.
constexpr gsf_off_t kMaxStream = gsf_off_t{512} << 20;

std::string readStream(GsfInfile* file, const char* name) {
  std::string bytes;
  GsfInput* input = gsf_infile_child_by_name(file, name);
  if (!input) return bytes;
  gsf_off_t size = gsf_input_size(input);
  if (size > 0 && size <= kMaxStream) {
    bytes.resize(static_cast<size_t>(size));
    if (!gsf_input_read(input, bytes.size(), reinterpret_cast<guint8*>(bytes.data())))
      bytes.clear();
  }
  g_object_unref(input);
  return bytes;
}

}  // namespace

std::string ReadWordContent(const std::string& path) {
  GError* error = nullptr;
  GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
  if (!input) {
    if (error) g_error_free(error);
    return {};
  }
  GsfInfile* ole = gsf_infile_msole_new(input, &error);
  g_object_unref(input);
  if (!ole) {
    if (error) g_error_free(error);
    return {};
  }
  std::string wordDocument = readStream(ole, "WordDocument");
  std::string table0 = readStream(ole, "0Table");
  // Both table streams are read because decodeWordText picks one by a flag in the WordDocument
  // header.
  std::string table1 = readStream(ole, "1Table");
  g_object_unref(ole);
  return decodeWordText({wordDocument, table0, table1});
}

}  // namespace morvane
