/*
 * Implements the lines command, which lists the lines of one file that hold a query, as the Text
 * Location view does. The file's text comes through the engine's extractor, ListMatchingLines
 * finds the lines and their marks, and listingTexts turns them into printable texts. On a
 * terminal, each listed line passes through forTerminal, which colours its marks and shows control
 * characters as caret pairs; piped, the texts are printed as they are.
 */
#include "cli/CliContext.h"
#include "viewers/LineListing.h"
#include "viewers/ViewText.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace morvane::cli {
namespace {

// One listed line for a terminal: the marks in red, and control characters in the file's text
// shown as ^X so that a file cannot send the terminal escape sequences of its own.
std::string forTerminal(const std::string& line, std::vector<LineMark> marks, size_t head) {
  // Marks are offsets into the line's own text, so each is moved by head, the length of the prefix
  // before it; a mark running past the end is cut at line.size().
  std::vector<bool> red(line.size(), false);
  for (const LineMark& mark : marks)
    for (size_t i = head + mark.offset; i < head + mark.offset + mark.length && i < line.size(); ++i) red[i] = true;
  std::string out;
  bool inRed = false;
  // Colour switches only when the red flag changes, so a run of marked bytes gets one escape pair.
  for (size_t i = 0; i < line.size(); ++i) {
    if (red[i] != inRed) {
      out += red[i] ? "\x1b[31m" : "\x1b[0m";
      inRed = red[i];
    }
    const auto c = static_cast<unsigned char>(line[i]);
    // Flags are indexed by the original bytes, so the two-byte ^X form does not shift the marks:
    // 0x1b becomes ^[ and 0x7f becomes ^?. Tab is kept.
    if ((c < 0x20 && c != '\t') || c == 0x7f) {
      out += '^';
      out += static_cast<char>(c == 0x7f ? '?' : c + '@');
    } else {
      out += static_cast<char>(c);
    }
  }
  if (inRed) out += "\x1b[0m";
  return out;
}

void setupLines(CLI::App& app, CliContext& ctx) {
  auto* lines = app.add_subcommand("lines", "list the lines of FILE that hold QUERY, as the Text Location view does");
  auto query = std::make_shared<std::string>();
  auto file = std::make_shared<std::string>();
  auto exact = std::make_shared<bool>(false);
  lines->add_flag("--exact", *exact, "the whole query as one phrase (a phrase result)");
  lines->add_option("QUERY", *query, "the search box text")->required();
  lines->add_option("FILE", *file, "the file to look in")->required();
  lines->callback([&ctx, query, file, exact] {
    ctx.action = [&ctx, query, file, exact] {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(*file, ec)) return fail("no such file: " + *file);
      // An unreadable file is not a file without matches.
      if (!std::ifstream(*file, std::ios::binary)) return fail("cannot read " + *file);
      const std::string text = readViewText(ctx.engine().extractor(), *file);
      const LineListing listing = ListMatchingLines(text, *query, *exact);
      const bool terminal = ::isatty(STDOUT_FILENO) == 1;
      const std::vector<std::string> texts = listingTexts(listing);
      for (size_t i = 0; i < texts.size(); ++i) {
        // Texts past listing.lines have no marks to place, so they are printed plainly, as every
        // text is when output is not a terminal.
        if (!terminal || i >= listing.lines.size()) {
          std::cout << texts[i] << '\n';
          continue;
        }
        // For example, a text that is the line's text behind a 4-byte prefix gives head 4.
        const size_t head = texts[i].size() - listing.lines[i].text.size();
        std::cout << forTerminal(texts[i], listing.lines[i].marks, head) << '\n';
      }
      std::cout.flush();
      // A failed write, such as to a closed pipe, makes the exit status 1.
      return std::cout ? 0 : 1;
    };
  });
}

const CommandRegistration registration("lines", setupLines);

}  // namespace
}  // namespace morvane::cli
