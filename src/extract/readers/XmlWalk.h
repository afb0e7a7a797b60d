#pragma once

#include <pugixml.hpp>

#include <string_view>

namespace morvane {

// Helpers shared by the XML walkers of the zip-based formats. They trust nothing in the
// document: walks are iterative, so nesting of any depth costs no stack.

// The parse every walker uses: whitespace-only text is kept (a run of one blank is text).
inline bool parseXml(pugi::xml_document& doc, std::string_view xml) {
  return static_cast<bool>(
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata));
}

// The element name without its namespace prefix ("text:p" -> "p").
inline std::string_view localName(const pugi::xml_node& node) {
  std::string_view name = node.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace prefix of an element or attribute name ("text:p" -> "text", "p" -> "").
inline std::string_view prefixOf(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// An attribute by its local name, whatever prefix the document chose.
inline pugi::xml_attribute attributeByLocalName(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view full = a.name();
    size_t colon = full.find(':');
    if ((colon == std::string_view::npos ? full : full.substr(colon + 1)) == name) return a;
  }
  return {};
}

// The first child element with this local name.
inline pugi::xml_node childByLocalName(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c) == name) return c;
  return {};
}

// Visits every node below `root` in document order. `enter(node)` returns whether to go into
// the node's children; `leave(node)` is called for every entered node once its children (if
// any) are done. Either may set `stop` to end the walk.
template <class Enter, class Leave>
void walkXml(const pugi::xml_node& root, Enter&& enter, Leave&& leave, const bool& stop) {
  pugi::xml_node node = root.first_child();
  while (node && !stop) {
    if (enter(node) && node.first_child() && !stop) {
      node = node.first_child();
      continue;
    }
    while (node) {
      leave(node);
      if (stop) return;
      if (node.next_sibling()) {
        node = node.next_sibling();
        break;
      }
      node = node.parent();
      if (node == root) return;
    }
  }
}

}  // namespace morvane
