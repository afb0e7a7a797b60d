/*
 * Turns an EPUB into plain text. ReadEpubContent reads META-INF/container.xml to find the package
 * document. spineDocuments lists the spine's XHTML and HTML parts in reading order, and
 * xhtmlToText flattens each one into CR LF lines. xhtmlToText drives walkXml with enter and leave
 * callbacks that share the current line, the output and a stop flag. maxOutput is passed down so
 * each chapter gets only the room still left.
 */
#include "extract/readers/EpubReader.h"

#include "extract/readers/TagRemoval.h"
#include "extract/readers/XmlWalk.h"
#include "extract/readers/ZipArchive.h"

#include <array>
#include <unordered_map>

namespace morvane {
namespace {

// A block element ends a non-empty line when it opens and ends the line again when it closes.
bool isBlock(std::string_view name) {
  static constexpr std::array<std::string_view, 33> kBlocks = {
      "p",      "div",     "h1",     "h2",         "h3",     "h4",      "h5",    "h6",    "li",
      "ul",     "ol",      "dl",     "dt",         "dd",     "tr",      "td",    "th",    "table",
      "caption", "blockquote", "pre", "section",   "article", "header", "footer", "aside", "nav",
      "figure", "figcaption", "hr",  "address",    "main",   "body"};
  for (auto b : kBlocks)
    if (b == name) return true;
  return false;
}

// HTML's named characters that books use most; XML knows only five, so the others arrive as
// written. Any other reference stays as it is.
void appendText(std::string& line, bool& afterSpace, std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"&nbsp;", " "},  {"&mdash;", "\u2014"}, {"&ndash;", "\u2013"}, {"&hellip;", "\u2026"},
      {"&lsquo;", "\u2018"}, {"&rsquo;", "\u2019"}, {"&ldquo;", "\u201C"}, {"&rdquo;", "\u201D"},
      {"&copy;", "\u00A9"}};
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      bool replaced = false;
      for (const auto& [name, value] : kNamed)
        if (text.substr(i, name.size()) == name) {
          // A non-breaking space is treated like any other collapsible space.
          if (value == " ") {
            if (!afterSpace) line.push_back(' ');
            afterSpace = true;
          } else {
            line.append(value);
            afterSpace = false;
          }
          // The minus one makes up for the loop's own ++i.
          i += name.size() - 1;
          replaced = true;
          break;
        }
      if (replaced) continue;
    }
    // "a \n\t b" becomes "a b".
    bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
    if (space && afterSpace) continue;
    line.push_back(space ? ' ' : c);
    afterSpace = space;
  }
}

}  // namespace

// A document that does not parse falls back to removeTags over the raw markup, cut to maxOutput. A
// parsed one is walked from its body when html/body exists, and from the document otherwise.
std::string xhtmlToText(std::string_view xml, size_t maxOutput) {
  pugi::xml_document doc;
  if (!parseXml(doc, xml)) {
    std::string text = removeTags(xml);
    if (text.size() > maxOutput) text.resize(maxOutput);
    return text;
  }
  pugi::xml_node root = doc;
  if (pugi::xml_node html = childByLocalName(doc, "html"))
    if (pugi::xml_node body = childByLocalName(html, "body")) root = body;
  std::string out, line;
  // afterSpace starts true so leading whitespace is dropped.
  bool afterSpace = true, stop = false;
  // endLine trims trailing spaces and writes the line with CR LF. Only br passes evenEmpty, so
  // "<br/><br/>" yields an empty line. Reaching maxOutput sets stop.
  auto endLine = [&](bool evenEmpty) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty() || evenEmpty) out.append(line).append("\r\n");
    line.clear();
    afterSpace = true;
    if (out.size() >= maxOutput) stop = true;
  };
  auto enter = [&](const pugi::xml_node& node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      appendText(line, afterSpace, node.value());
      // stop is set as soon as the pending line would bring the output to the cap.
      if (out.size() + line.size() >= maxOutput) stop = true;
      return false;
    }
    if (node.type() != pugi::node_element) return false;
    std::string_view name = localName(node);
    // Script, style, head and title give false, as text nodes and br do, while other elements give
    // true.
    if (name == "script" || name == "style" || name == "head" || name == "title") return false;
    if (name == "br") {
      endLine(true);
      return false;
    }
    if (isBlock(name) && !line.empty()) endLine(false);
    return true;
  };
  auto leave = [&](const pugi::xml_node& node) {
    if (node.type() == pugi::node_element && isBlock(localName(node))) endLine(false);
  };
  walkXml(root, enter, leave, stop);
  // Flushes the last line, which no block end may have closed.
  endLine(false);
  // The last line can push past the cap, so the output is cut to exactly maxOutput.
  if (out.size() > maxOutput) out.resize(maxOutput);
  return out;
}

// Manifest items are keyed by id as views into doc, which outlives the map. emplace keeps the
// first of any duplicate ids. Itemrefs with no matching item, or with a media type other than
// XHTML or HTML, are skipped; hrefs are resolved against the package part's name.
std::vector<std::string> spineDocuments(std::string_view opfXml, std::string_view opfPart) {
  std::vector<std::string> parts;
  pugi::xml_document doc;
  if (!parseXml(doc, opfXml)) return parts;
  pugi::xml_node package = childByLocalName(doc, "package");
  std::unordered_map<std::string_view, pugi::xml_node> items;
  for (pugi::xml_node i = childByLocalName(package, "manifest").first_child(); i; i = i.next_sibling())
    if (i.type() == pugi::node_element && localName(i) == "item")
      items.emplace(i.attribute("id").value(), i);
  for (pugi::xml_node ref = childByLocalName(package, "spine").first_child(); ref;
       ref = ref.next_sibling()) {
    if (ref.type() != pugi::node_element || localName(ref) != "itemref") continue;
    std::string_view id = ref.attribute("idref").value();
    auto found = items.find(id);
    // An unknown idref gives a null node, whose attribute is empty, so the check below drops it.
    pugi::xml_node item = found == items.end() ? pugi::xml_node() : found->second;
    std::string_view type = item.attribute("media-type").value();
    if (!item || (type != "application/xhtml+xml" && type != "text/html")) continue;
    std::string part = resolvePartName(opfPart, item.attribute("href").value(), true);
    if (!part.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

// Returns "" when container.xml or the package document is missing or unparsable. full-path is
// resolved from the archive root.
std::string ReadEpubContent(const std::string& path, size_t maxOutput) {
  ZipArchive zip(path);
  std::string xml;
  if (!zip.read("META-INF/container.xml", xml)) return {};
  pugi::xml_document container;
  if (!parseXml(container, xml)) return {};
  pugi::xml_node rootfile = childByLocalName(
      childByLocalName(childByLocalName(container, "container"), "rootfiles"), "rootfile");
  std::string opfPart = resolvePartName("", rootfile.attribute("full-path").value());
  if (!zip.read(opfPart, xml)) return {};
  std::string out;
  for (const auto& part : spineDocuments(xml, opfPart)) {
    // Stops before the next chapter once the cap is reached or the archive reports itself
    // exhausted.
    if (out.size() >= maxOutput || zip.exhausted()) break;
    // A chapter that is missing or broken gives nothing; the others are read.
    if (zip.read(part, xml)) out.append(xhtmlToText(xml, maxOutput - out.size()));
  }
  // Each chapter is bounded by the room left, and this final cut keeps the total within maxOutput.
  if (out.size() > maxOutput) out.resize(maxOutput);
  return out;
}

}  // namespace morvane
