#pragma once

#include <string>

namespace morvane {

// Text of a PDF file, UTF-8, pages in order, each page's text followed by CR LF. Documents
// encrypted with an empty user password are read; scanned pages simply have no text. Empty
// when the file is not a readable PDF.
std::string pdfToText(const std::string& path, size_t maxOutput = size_t{64} << 20);

// The PDF exchange of the program folder `folder` (ending in "/"): reads the PDF path from
// "p1.dat" and replaces "p2.dat" with that PDF's text. "p2.dat" is removed first, so that a
// conversion that fails or dies never leaves an older text behind for the new file; it is
// written whole under another name and renamed into place. Returns false when no text was
// written.
bool Convert(const std::string& folder);

}  // namespace morvane
