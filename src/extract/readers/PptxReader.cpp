/*
 * Reads a presentation's slide list from its presentation part and maps each slide id, through the
 * presentation's relationships, to a slide part. Each slide's text is followed by the text of the
 * first readable notes part named in that slide's own relationships. pptxSlideXmlToText walks the
 * slide XML and gathers text runs, breaks and paragraph ends. Each call gets only the budget that
 * remains.
 */
#include "extract/readers/PptxReader.h"

#include "extract/readers/OpcRelationships.h"
#include "extract/readers/XmlWalk.h"
#include "extract/readers/ZipArchive.h"

namespace morvane {
namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A shape that holds the slide number: its digits are no text of the slide.
bool isSlideNumber(const pugi::xml_node& shape) {
  // A missing element along the path gives an empty node with an empty "type", so the check is
  // false.
  pugi::xml_node placeholder =
      childByLocalName(childByLocalName(childByLocalName(shape, "nvSpPr"), "nvPr"), "ph");
  return std::string_view(placeholder.attribute("type").value()) == "sldNum";
}

}  // namespace

std::string pptxSlideXmlToText(std::string_view xml, size_t maxOutput) {
  pugi::xml_document doc;
  if (!parseXml(doc, xml)) return {};
  std::string out;
  bool stop = false;
  auto enter = [&](const pugi::xml_node& node) {
    if (node.type() != pugi::node_element) return false;
    std::string_view name = localName(node);
    // Text runs and breaks are matched by local name only, whatever their prefix is.
    if (name == "t") {
      out.append(node.text().get());
    } else if (name == "br") {
      out.append("\r\n");
    } else if (name == "sp") {
      return !isSlideNumber(node);
    } else {
      // Alternate content carries the same shapes twice; the first choice is read.
      return name != "Fallback" && name != "rPr" && name != "pPr" && name != "endParaRPr" &&
             name != "extLst";
    }
    // The limit is checked only after text has been added, so the output can overshoot it and is
    // cut at the end.
    if (out.size() >= maxOutput) stop = true;
    return false;
  };
  auto leave = [&](const pugi::xml_node& node) {
    // Only a paragraph with the literal "a" prefix ends a line.
    if (node.type() == pugi::node_element && localName(node) == "p" && prefixOf(node.name()) == "a")
      out.append("\r\n");
  };
  walkXml(doc, enter, leave, stop);
  if (out.size() > maxOutput) out.resize(maxOutput);
  return out;
}

std::string ReadPptxContent(const std::string& path, size_t maxOutput) {
  ZipArchive zip(path);
  std::string xml;
  const std::string presentationPart = "ppt/presentation.xml";
  if (!zip.read(presentationPart, xml)) return {};
  pugi::xml_document presentation;
  if (!parseXml(presentation, xml)) return {};
  auto relationships = readRelationships(zip, presentationPart);
  std::string out;
  pugi::xml_node list = childByLocalName(childByLocalName(presentation, "presentation"), "sldIdLst");
  // The loop also ends once zip.exhausted() is true.
  for (pugi::xml_node slide = list.first_child(); slide && out.size() < maxOutput && !zip.exhausted();
       slide = slide.next_sibling()) {
    if (slide.type() != pugi::node_element || localName(slide) != "sldId") continue;
    std::string part = relationshipTarget(relationships, relationshipIdOf(slide));
    // A slide that is missing or broken gives nothing; the others are read.
    if (!zip.read(part, xml)) continue;
    // The loop condition keeps out.size() below maxOutput, so the remaining budget is positive.
    out.append(pptxSlideXmlToText(xml, maxOutput - out.size()));
    for (const auto& r : readRelationships(zip, part))
      if (endsWith(r.type, "/notesSlide") && zip.read(r.target, xml) && out.size() < maxOutput) {
        out.append(pptxSlideXmlToText(xml, maxOutput - out.size()));
        break;
      }
  }
  if (out.size() > maxOutput) out.resize(maxOutput);
  return out;
}

}  // namespace morvane
