#pragma once

#include "index/WordBucket.h"

#include <string>
#include <string_view>

namespace morvane {

// The text form of a bucket line: the word, then "|" and a file number for each file, e.g.
// "apple|3|17|42"; an empty line stands for a word that lost its last file.

// Appends line + CR LF to `out`, leaving out numbers above `lastFile` (files the file list on
// disk does not know yet). A line left with no number is written as an empty line, so that
// the positions of later lines do not move.
void appendLineText(std::string& out, const WordLine& line, FileNumber lastFile);

enum class LineParse { Line, EmptyLine, Invalid };

// Reads one stored line of bucket `bucket` (1..20), trusting nothing in it. A valid line is a
// word (lower-case ASCII letters and digits, or well-formed UTF-8 beyond ASCII) whose length in
// characters belongs to the bucket, followed by one or more
// "|" + decimal number fields. Numbers that are 0, above `fileCount`, or repeated in the line
// are dropped; if none is left the line reads as an empty line. Anything else is Invalid.
LineParse parseLineText(std::string_view text, int bucket, FileNumber fileCount, WordLine& out);

}  // namespace morvane
