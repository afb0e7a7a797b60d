/*
 * pdfToText loads a PDF with poppler, unlocks it with empty passwords if needed, and appends each
 * page's layout text followed by CR LF until the limit is reached. Convert is a file hand-over: it
 * reads a PDF path from p1.dat and writes that PDF's text to a temporary file, which is then
 * renamed to p2.dat.
 */
#include "extract/readers/PdfConverter.h"

#include "base/FileIO.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace morvane {

std::string pdfToText(const std::string& path, size_t maxOutput) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc) return {};
  // A locked document that empty passwords cannot open gives "".
  if (doc->is_locked() && !doc->unlock("", "")) return {};
  std::string out;
  int pages = doc->pages();
  // The limit is checked before each page, so the last page can overshoot it and is cut
  // afterwards.
  for (int i = 0; i < pages && out.size() < maxOutput; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    // Page breaks are the lines between pages, not form feeds in the text.
    for (char c : utf8)
      if (c != '\f') out.push_back(c);
    out.append("\r\n");
  }
  if (out.size() > maxOutput) out.resize(maxOutput);
  return out;
}

bool Convert(const std::string& folder) {
  std::string p1 = folder + "p1.dat";
  std::string p2 = folder + "p2.dat";
  ::unlink(p2.c_str());
  std::string pdfPath;
  if (!readWholeFile(p1, pdfPath) || pdfPath.empty()) return false;
  std::string text = pdfToText(pdfPath);
  // Not through writeFileAtomically: this file is a hand-over, not data worth an fsync.
  std::string temp = p2 + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed write removes the partial temporary file, and p2.dat stays absent.
    if (!out) {
      out.close();
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), p2.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace morvane
