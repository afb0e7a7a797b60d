#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class ZipArchive;

// One relationship of an Office Open XML part: "rId3" -> its type and the part it names.
struct OpcRelationship {
  std::string id;
  std::string type;    // the type URI; compare its end ("/slide", "/notesSlide")
  std::string target;  // the part name inside the archive, resolved
};

// The relationships in the XML of the ".rels" part of `sourcePart`, sorted by id. External targets and
// targets that climb out of the archive are left out. Trusts nothing in the XML.
std::vector<OpcRelationship> relationshipsFromXml(std::string_view xml, std::string_view sourcePart);

// The relationships of `sourcePart` ("ppt/presentation.xml" reads
// "ppt/_rels/presentation.xml.rels"); none when that part is missing or broken.
std::vector<OpcRelationship> readRelationships(ZipArchive& zip, std::string_view sourcePart);

// The relationship id an element carries ("r:id"; an unprefixed "id" is something else).
std::string_view relationshipIdOf(const pugi::xml_node& element);

// The target of the relationship with this id; "" when there is none.
std::string relationshipTarget(const std::vector<OpcRelationship>& relationships, std::string_view id);

}  // namespace morvane
