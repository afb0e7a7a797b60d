#pragma once

#include <string>

namespace morvane {

// Receives the catalogue load's status texts ("Loading.. Driver : /", ..., "Ready"), on the
// catalogue thread. finished is true only for "Ready", sent once the catalogue is loaded.
class CatalogueListener {
public:
  virtual ~CatalogueListener() = default;
  virtual void catalogueStatus(const std::string& text, bool finished) = 0;
};

}  // namespace morvane
