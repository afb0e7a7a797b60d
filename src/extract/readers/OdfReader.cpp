/*
 * Turns OpenDocument content XML into lines of paragraph text. A depth-first walk calls enter on
 * the way down and leave on the way up. The value enter returns decides whether a subtree is
 * visited, and the walk ends when stop is set. A stack of open Paragraph records gathers text.
 * When a paragraph closes, its line and then the lines of the paragraphs nested in it go to its
 * parent's inner text, or to the output at the top level. A byte count of everything added
 * enforces maxOutput.
 */
#include "extract/readers/OdfReader.h"

#include "extract/readers/XmlWalk.h"
#include "extract/readers/ZipArchive.h"

#include <algorithm>
#include <vector>

namespace morvane {
namespace {

// Elements whose text a reader of the document does not see as its text.
bool isLeftOut(std::string_view prefix, std::string_view name) {
  // Prefixes are compared as literal strings, so a document that binds these namespaces to other
  // prefixes is not filtered. A true result makes enter skip the whole subtree.
  if (prefix == "office")
    return name == "annotation" || name == "automatic-styles" || name == "font-face-decls" ||
           name == "scripts" || name == "forms" || name == "event-listeners";
  if (prefix == "text")
    return name == "tracked-changes" || name == "note-citation" || name == "number" ||
           name == "sequence-decls" || name == "variable-decls" || name == "user-field-decls" ||
           // Index templates ("...-source") hold the index's formatting, not its entries.
           (name.size() > 7 && name.substr(name.size() - 7) == "-source");
  if (prefix == "svg") return name == "title" || name == "desc";
  if (prefix == "draw") return name == "page-thumbnail";
  return false;
}

struct Paragraph {
  std::string line;
  std::string inner;  // lines of paragraphs inside this one, written after it
  // Starts true, so the white space at the start of a paragraph is dropped.
  bool afterSpace = true;
};

}  // namespace

std::string odfTextBelow(const pugi::xml_node& root, size_t maxOutput) {
  std::string out;
  std::vector<Paragraph> open;
  // Counts the bytes added, not out.size(), because nested text stays in a parent's inner string
  // until that parent closes.
  size_t produced = 0;
  bool stop = false;
  auto add = [&](std::string_view text) {
    open.back().line.append(text);
    produced += text.size();
    if (produced >= maxOutput) stop = true;
  };
  auto enter = [&](const pugi::xml_node& node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      // Text that lies outside any paragraph is dropped.
      if (open.empty()) return false;
      // White space in a paragraph's text collapses to one blank; leading white space goes.
      Paragraph& p = open.back();
      std::string_view text = node.value();
      std::string piece;
      piece.reserve(text.size());
      for (char c : text) {
        bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        // Example: "  a \n b" gives "a b". The leading blanks are skipped, the blank after "a" is
        // kept as one ' ', and the newline and the blank after it are skipped. A trailing blank
        // stays.
        if (space && p.afterSpace) continue;
        piece.push_back(space ? ' ' : c);
        p.afterSpace = space;
      }
      add(piece);
      return false;
    }
    if (node.type() != pugi::node_element) return false;
    std::string_view prefix = prefixOf(node.name()), name = localName(node);
    if (isLeftOut(prefix, name)) return false;
    // Elements outside the text namespace, such as frames, tables and drawings, are entered so the
    // paragraphs inside them are found.
    if (prefix != "text") return true;
    // A paragraph opens even inside another one. It becomes that paragraph's nested text.
    if (name == "p" || name == "h") {
      open.emplace_back();
      return true;
    }
    if (open.empty()) return true;
    if (name == "s") {
      // A count from the file: a page of blanks is plenty.
      auto count = std::clamp(attributeByLocalName(node, "c").as_int(1), 1, 1000);
      add(std::string(static_cast<size_t>(count), ' '));
      open.back().afterSpace = false;
      return false;
    }
    if (name == "tab") {
      add("\t");
      return false;
    }
    if (name == "line-break") {
      add("\r\n");
      // Setting afterSpace to true stops the white space after the break from starting the new
      // line with a blank.
      open.back().afterSpace = true;
      return false;
    }
    // Spans, lists, sections and other text elements are entered for their paragraphs and text.
    return true;
  };
  auto leave = [&](const pugi::xml_node& node) {
    if (node.type() != pugi::node_element || open.empty() || prefixOf(node.name()) != "text") return;
    std::string_view name = localName(node);
    if (name != "p" && name != "h") return;
    Paragraph done = std::move(open.back());
    open.pop_back();
    // Example: p "A" holds p "B". B closes into A's inner text as "B\r\n", then A closes into out
    // as "A\r\nB\r\n".
    std::string& target = open.empty() ? out : open.back().inner;
    target.append(done.line).append("\r\n").append(done.inner);
    // The 2 counts the CR LF of the closed line.
    produced += 2;
    if (produced >= maxOutput) stop = true;
  };
  walkXml(root, enter, leave, stop);
  // Cut short: the paragraphs still open give what they have.
  while (!open.empty()) {
    Paragraph done = std::move(open.back());
    open.pop_back();
    std::string& target = open.empty() ? out : open.back().inner;
    target.append(done.line).append("\r\n").append(done.inner);
  }
  // The limit is checked only after each piece is added, so the output can exceed it and is cut
  // here.
  if (out.size() > maxOutput) out.resize(maxOutput);
  return out;
}

std::string odfXmlToText(std::string_view xml, size_t maxOutput) {
  pugi::xml_document doc;
  if (!parseXml(doc, xml)) return {};
  return odfTextBelow(doc, maxOutput);
}

std::string ReadOdfText(const std::string& path, size_t maxOutput) {
  std::string xml;
  if (!readZipEntry(path, "content.xml", xml)) return {};
  return odfXmlToText(xml, maxOutput);
}

}  // namespace morvane
