#pragma once

#include <cstdint>
#include <string>

namespace morvane {

// A byte count as the result lists show it: "1.50 KB ", "2.00 MB ", "3.25 GB " (two decimals,
// trailing blank) or "1023 Byte ". Negative counts fall to the last form.
std::string BytesToStr(int64_t size, char decimalSeparator);
// Same, with the user's decimal separator (from the locale of the environment).
std::string BytesToStr(int64_t size);

// The decimal separator of the user's locale; '.' when the locale cannot be read.
char userDecimalSeparator();

}  // namespace morvane
