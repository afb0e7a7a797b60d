/*
 * Turns the XML of a .docx main part into plain text by walking its element tree without
 * recursion. It copies the text of "t" elements, writes tab, break and carriage-return elements as
 * a tab or CR LF, and ends each "p" with CR LF as the walk climbs out of it. Subtrees of field
 * instructions, deleted text and properties are never entered.
 */
#include "extract/readers/WordXReader.h"

#include "extract/readers/XmlWalk.h"
#include "extract/readers/ZipArchive.h"

namespace morvane {

std::string wordXmlToText(std::string_view xml, size_t maxOutput) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
    return {};
  std::string out;
  // Iterative walk: a deeply nested document must not exhaust the stack.
  pugi::xml_node node = doc.first_child();
  // The cap is checked once per node, so one long "t" can pass it; the resize below trims the
  // excess.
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
      // A node that is not descended into also passes through here, so an empty "p" still yields
      // CR LF.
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
