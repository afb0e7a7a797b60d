#pragma once

#include "search/TSearchClass.h"

#include <atomic>

namespace morvane {

class WordIndex;

// The content search over the word index, as a pass of the search worker. Rows come in
// bucket-then-line order; a file met again through another index word gets ", " and that
// word appended to its row. A multi-word query needs every word but the last whole in the
// file and the last one as a prefix (whole when the query ends with a blank). Files whose size
// and date the start-up check has not filled yet (indexCheckDone clear) are not filtered.
void SearchText(SearchRun& run, const WordIndex& index, const std::atomic<bool>& indexCheckDone);

}  // namespace morvane
