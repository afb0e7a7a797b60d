/*
 * Builds the About window's HTML from three parts: the product name, the engine's kVersion, and a
 * fixed list of libraries with their licences. The Qt line carries the running Qt version, filled
 * in through the template's only %1.
 */
#include "app/AboutText.h"

#include "engine/Engine.h"

namespace morvane {

QString aboutText() {
  // The version is joined on outside the template, so arg() has just the one placeholder to fill.
  // qVersion() reports the Qt library loaded at run time.
  return QStringLiteral("<b>Morvane</b>  V") + QString::fromLatin1(kVersion) +
         QStringLiteral(
             "<p>Desktop search by file name and content.</p>"
             "<p>Built on these libraries, under their own licences:</p><ul>"
             "<li>Qt %1 (LGPL-3.0)</li>"
             "<li>Poppler (GPL-2.0-or-later): PDF text</li>"
             "<li>libzip (BSD-3-Clause), pugixml (MIT): OpenDocument, Office Open XML, EPUB, updates</li>"
             "<li>FreeXL (MPL-1.1 / GPL-2.0-or-later / LGPL-2.1-or-later): Excel workbooks</li>"
             "<li>libgsf (LGPL-2.1-only): Word documents</li>"
             "<li>GMime (LGPL-2.1-or-later): e-mail</li>"
             "<li>ICU (Unicode-3.0 / ICU licence): words and letter case</li>"
             "<li>libcurl (curl licence): the update check</li>"
             "<li>libsodium (ISC): update signatures, LAN identity</li>"
             "<li>libxcb (MIT): the Super+S key</li>"
             "</ul>")
             .arg(QString::fromLatin1(qVersion()));
}

}  // namespace morvane
