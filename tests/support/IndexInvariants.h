#pragma once

#include <functional>
#include <string>

namespace morvane::test {

// Checks what a stored index promises after any kill, with gtest assertions, reading the data
// folder `data` (and the resume record in `settingsFile`, when given):
// - with a settings file, a swap left half done is finished as the next writer would;
// - it loads completely, every line parses, no line holds a file number twice;
// - every word entered under a live file is a word of that file (`wordsOf` gives a file's
//   words as the index should know them: its text now, or every text it ever had);
// - every live file has its words (`requiredWordsOf`: the words it must hold, e.g. those of
//   its first text), except the files after the last one a paused build recorded.
// Returns the number of live files.
size_t expectStoredIndexConsistent(const std::string& data, const std::string& settingsFile,
                                   const std::function<std::string(const std::string&)>& wordsOf,
                                   const std::function<std::string(const std::string&)>& requiredWordsOf);

// The text of a file, "" when it cannot be read.
std::string textOf(const std::string& path);

// A word of lower-case letters for each number (0 "a", 26 "ab", ...), for fixtures whose
// files hold words of their own.
std::string wordOf(unsigned v);

}  // namespace morvane::test
