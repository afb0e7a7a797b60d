#pragma once

#include <QString>

namespace morvane {

// The About window's text: the program's name and version, and the libraries it is built on
// with their licences.
QString aboutText();

}  // namespace morvane
