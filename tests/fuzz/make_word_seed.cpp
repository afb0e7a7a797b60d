// Writes the seed of word_text_fuzz from a real .doc: its WordDocument, 0Table and 1Table
// streams joined by the 0xFF 0xFE 0xFD markers the target splits on.
#include <gsf/gsf.h>

#include <cstdio>
#include <string>

static std::string stream(GsfInfile* ole, const char* name) {
  std::string bytes;
  if (GsfInput* in = gsf_infile_child_by_name(ole, name)) {
    bytes.resize(static_cast<size_t>(gsf_input_size(in)));
    if (!gsf_input_read(in, bytes.size(), reinterpret_cast<guint8*>(bytes.data()))) bytes.clear();
    g_object_unref(in);
  }
  return bytes;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  gsf_init();
  GsfInput* file = gsf_input_stdio_new(argv[1], nullptr);
  GsfInfile* ole = file ? gsf_infile_msole_new(file, nullptr) : nullptr;
  if (!ole) return 1;
  std::string seed = stream(ole, "WordDocument") + "\xFF\xFE\xFD" + stream(ole, "0Table") +
                     "\xFF\xFE\xFD" + stream(ole, "1Table");
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  std::fwrite(seed.data(), 1, seed.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
