#include "extract/readers/WordXReader.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>

namespace morvane {
namespace {

std::string_view localName(const pugi::xml_node& node) {
  std::string_view name = node.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

bool readZipEntry(const std::string& archive, const char* entry, std::string& out,
                  size_t maxSize) {
  out.clear();
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!zip) return false;
  bool ok = false;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip, entry, 0, &st) == 0 && (!(st.valid & ZIP_STAT_SIZE) || st.size <= maxSize)) {
    if (zip_file_t* file = zip_fopen(zip, entry, 0)) {
      // The size in the directory is not trusted: inflation stops at the cap by itself.
      char buffer[65536];
      ok = true;
      for (;;) {
        zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
          ok = false;
          break;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > maxSize) {
          ok = false;
          break;
        }
        out.append(buffer, static_cast<size_t>(n));
      }
      zip_fclose(file);
    }
  }
  zip_discard(zip);
  if (!ok) out.clear();
  return ok;
}

std::string wordXmlToText(std::string_view xml, size_t maxOutput) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
    return {};
  std::string out;
  // Iterative walk: a deeply nested document must not exhaust the stack.
  pugi::xml_node node = doc.first_child();
  while (node && out.size() < maxOutput) {
    std::string_view name = localName(node);
    bool descend = true;
    if (node.type() == pugi::node_element) {
      if (name == "t") {
        out.append(node.text().get());
        descend = false;
      } else if (name == "tab") {
        out.push_back('\t');
      } else if (name == "br" || name == "cr") {
        out.append("\r\n");
      } else if (name == "instrText" || name == "delText" || name == "delInstrText" ||
                 name == "rPr" || name == "pPr" || name == "sectPr") {
        descend = false;
      }
    } else {
      descend = false;
    }
    if (descend && node.first_child()) {
      node = node.first_child();
      continue;
    }
    // Leave finished elements, closing paragraphs on the way up.
    while (node) {
      if (node.type() == pugi::node_element && localName(node) == "p") out.append("\r\n");
      if (node.next_sibling()) {
        node = node.next_sibling();
        break;
      }
      node = node.parent();
      if (node == doc) node = pugi::xml_node();
    }
  }
  if (out.size() > maxOutput) out.resize(maxOutput);
  return out;
}

std::string ReadWordXContent(const std::string& path) {
  std::string xml;
  if (!readZipEntry(path, "word/document.xml", xml)) return {};
  return wordXmlToText(xml);
}

}  // namespace morvane
