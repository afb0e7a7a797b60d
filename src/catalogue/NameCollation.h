#pragma once

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <string>
#include <string_view>

namespace morvane {

// The user locale's collation as the result list's name sort uses it (the C and POSIX locales,
// which carry none of their own, take the root collation).
icu::Locale nameSortLocale();

// The order of the name sort, decomposed so that it can be kept per catalogue entry.
//
// The name sort orders rows by the case-insensitive collation of "name|row" (the row number in
// decimal). Two such texts always differ at the primary level (their row numbers do), so the
// primary level alone decides: first the primary weights of "name|", then, for names whose
// primary weights are equal, the row numbers compared as digit strings. key() is the primary
// sort key of "name|". That holds unless a name itself holds a character weighed as "|" (then
// "a|5" against "a|b|3" depends on the row number): such names are odd() and a sort that meets
// one compares whole texts instead. usable() is false when the collation is not one this
// reasoning covers (no collator, "|" or punctuation ignorable); sorts then compare whole texts.
class NameCollation {
public:
  NameCollation();
  ~NameCollation();
  NameCollation(const NameCollation&) = delete;
  NameCollation& operator=(const NameCollation&) = delete;

  bool usable() const { return usable_; }
  std::string key(std::string_view name);
  bool odd(std::string_view name);

private:
  std::unique_ptr<icu::Collator> collator_;
  int32_t barPrimary_ = 0;
  bool usable_ = false;
  std::string buffer_;
};

}  // namespace morvane
