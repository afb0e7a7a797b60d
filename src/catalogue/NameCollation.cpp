/*
 * Makes primary-strength ICU sort keys for names. The collator follows the default locale, falling
 * back to root for POSIX or language-less locales and when creation fails. key appends "|" to the
 * name before taking its sort key. The constructor records the bar's single primary weight and
 * sets usable_ only for a rule-based collator without shifted or numeric handling. odd then
 * reports names whose own collation elements carry that weight, so the appended bar cannot be told
 * apart from them.
 */
#include "catalogue/NameCollation.h"

#include <unicode/coleitr.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <cstring>

namespace morvane {

icu::Locale nameSortLocale() {
  icu::Locale locale = icu::Locale::getDefault();
  if (std::strcmp(locale.getVariant(), "POSIX") == 0 || std::strlen(locale.getLanguage()) == 0)
    locale = icu::Locale::getRoot();
  return locale;
}

namespace {

// The primary weights of every collation element of `text`, in order, ignorables left out.
template <class Fn>
void forEachPrimary(icu::RuleBasedCollator& c, const icu::UnicodeString& text, Fn&& fn) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::CollationElementIterator> it(c.createCollationElementIterator(text));
  if (!it) return;
  // Iteration ends at NULLORDER or on the first error status.
  for (int32_t e = it->next(status); U_SUCCESS(status) && e != icu::CollationElementIterator::NULLORDER;
       e = it->next(status)) {
    const int32_t p = icu::CollationElementIterator::primaryOrder(e);
    // A primary of 0 is ignorable at primary strength and is passed over.
    if (p != 0) fn(p);
  }
}

}  // namespace

NameCollation::NameCollation() {
  UErrorCode status = U_ZERO_ERROR;
  collator_.reset(icu::Collator::createInstance(nameSortLocale(), status));
  if (U_FAILURE(status) || !collator_) {
    status = U_ZERO_ERROR;
    collator_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  if (!collator_) return;
  // Primary strength ignores the accent and case levels, so names differing only in those get
  // equal keys.
  collator_->setStrength(icu::Collator::PRIMARY);
  // Walking collation elements needs a RuleBasedCollator; any other collator gives null here.
  auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator_.get());
  status = U_ZERO_ERROR;
  // Both getAttribute calls share one status, which is checked once in the test below.
  const bool shifted = collator_->getAttribute(UCOL_ALTERNATE_HANDLING, status) == UCOL_SHIFTED;
  const bool numeric = collator_->getAttribute(UCOL_NUMERIC_COLLATION, status) == UCOL_ON;
  // Under any of these conditions, the constructor returns before usable_ and barPrimary_ are
  // assigned.
  if (!rules || shifted || numeric || U_FAILURE(status)) return;
  int count = 0;
  forEachPrimary(*rules, icu::UnicodeString(u"|"), [&](int32_t p) {
    barPrimary_ = p;
    ++count;
  });
  // The bar must map to exactly one non-ignorable primary. An expansion into two elements gives a
  // count of 2 and leaves the collation unusable.
  usable_ = count == 1;
}

NameCollation::~NameCollation() = default;

std::string NameCollation::key(std::string_view name) {
  std::string text(name);
  text += '|';
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  if (buffer_.size() < 64) buffer_.resize(64);
  auto* out = reinterpret_cast<uint8_t*>(buffer_.data());
  // getSortKey returns the length it needs. A key needing 90 bytes returns 90 against the 64-byte
  // buffer, so the buffer grows to 90 and the second call fills it.
  int32_t n = collator_->getSortKey(u, out, static_cast<int32_t>(buffer_.size()));
  if (n > static_cast<int32_t>(buffer_.size())) {
    buffer_.resize(static_cast<size_t>(n));
    out = reinterpret_cast<uint8_t*>(buffer_.data());
    n = collator_->getSortKey(u, out, n);
  }
  return std::string(buffer_.data(), static_cast<size_t>(n));
}

bool NameCollation::odd(std::string_view name) {
  bool ascii = true;
  for (unsigned char c : name) {
    // A literal "|" in the name makes it odd at once.
    if (c == '|') return true;
    if (c >= 0x80) ascii = false;
  }
  // Every ASCII character but "|" has a primary weight of its own.
  if (ascii) return false;
  bool found = false;
  forEachPrimary(*static_cast<icu::RuleBasedCollator*>(collator_.get()),
                 icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size()))),
                 [&](int32_t p) { found = found || p == barPrimary_; });
  return found;
}

}  // namespace morvane
