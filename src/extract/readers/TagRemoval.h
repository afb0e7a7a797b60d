#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Removes every markup tag: each "<" through the next ">" after it goes. A "<" that no ">"
// follows starts a tag cut short by the end of the text, so everything from it on goes too.
// Character references such as "&nbsp;" stay. Linear in the input; trusts nothing.
std::string removeTags(std::string_view html);

}  // namespace morvane
