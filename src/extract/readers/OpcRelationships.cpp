/*
 * Reads Office Open XML relationship parts. The ".rels" path is built from the source part's name,
 * and the XML is parsed into records whose internal targets are resolved against the source part.
 * The records are sorted by id so relationshipTarget can binary-search them. relationshipIdOf
 * finds the id an element uses to point into that list.
 */
#include "extract/readers/OpcRelationships.h"

#include "extract/readers/XmlWalk.h"
#include "extract/readers/ZipArchive.h"

#include <algorithm>

namespace morvane {

std::vector<OpcRelationship> relationshipsFromXml(std::string_view xml, std::string_view sourcePart) {
  std::vector<OpcRelationship> out;
  pugi::xml_document doc;
  if (!parseXml(doc, xml)) return out;
  pugi::xml_node root = childByLocalName(doc, "Relationships");
  for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
    if (r.type() != pugi::node_element || localName(r) != "Relationship") continue;
    // External relationships are skipped.
    if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
    std::string target = resolvePartName(sourcePart, r.attribute("Target").value());
    // A target that resolvePartName rejects with "" is left out.
    if (target.empty()) continue;
    out.push_back({r.attribute("Id").value(), r.attribute("Type").value(), std::move(target)});
  }
  // Sorted by id for the lookups: a presentation names each of its thousands of slides by id.
  std::stable_sort(out.begin(), out.end(),
                   [](const OpcRelationship& a, const OpcRelationship& b) { return a.id < b.id; });
  return out;
}

std::vector<OpcRelationship> readRelationships(ZipArchive& zip, std::string_view sourcePart) {
  // Example: "ppt/slides/slide1.xml" reads "ppt/slides/_rels/slide1.xml.rels". A name without a
  // slash reads "_rels/<name>.rels".
  size_t slash = sourcePart.rfind('/');
  std::string folder(slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash + 1));
  std::string file(slash == std::string_view::npos ? sourcePart : sourcePart.substr(slash + 1));
  std::string xml;
  if (!zip.read(folder + "_rels/" + file + ".rels", xml)) return {};
  return relationshipsFromXml(xml, sourcePart);
}

std::string_view relationshipIdOf(const pugi::xml_node& element) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    // Takes the first prefixed attribute whose local name is "id", whatever its prefix is.
    if (!prefixOf(name).empty() && name.substr(name.find(':') + 1) == "id") return a.value();
  }
  return {};
}

std::string relationshipTarget(const std::vector<OpcRelationship>& relationships, std::string_view id) {
  // The binary search requires the list to be sorted by id, as relationshipsFromXml returns it.
  auto found = std::lower_bound(
      relationships.begin(), relationships.end(), id,
      [](const OpcRelationship& r, std::string_view wanted) { return r.id < wanted; });
  return found != relationships.end() && found->id == id ? found->target : std::string();
}

}  // namespace morvane
