#pragma once

#include "base/FileDataRecord.h"
#include "lan/RemoteSearchRequest.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <vector>

namespace morvane {
class Catalogue;
class WordIndex;
struct RunState;
}  // namespace morvane

namespace morvane::lan {

class ShareLists;

// What a served search reads; each must outlive the call.
struct LanSearchData {
  const WordIndex& index;
  const Catalogue& catalogue;
  const RunState& state;  // IndexLoaded, CatalogueLoaded, IndexCheckDone, ProgramRunning
  const ShareLists& shares;
};

// At most this many results are sent for one request, over all phases together.
inline constexpr size_t kMaxLanResults = 100;

// The search a peer asked for, as this computer serves it: the content phase over the index
// words, then file names, then folder names (each when SearchMode asks for it and its data is
// loaded), the server's own size and date filters, and only what the share lists admit
// (content rows by ShareTextFolders, name rows by ShareNameFolders). At most kMaxLanResults
// rows in phase order.
//
// Content: with a query of one word by the index's word rule and nothing else, every index
// word holding it (buckets of its length and longer, substring) gives its files, each row's
// WordStr the index word. Otherwise (word mode) the words are looked up whole: the first word's
// files, narrowed by each later word that the index holds (its name appended as " , " + word);
// no content rows when the first word is not in the index.
// Names: the folded query as a substring of the folded name, or a wildcard pattern with "?"
// or "*". Paths keep the stored case of every name.
//
// `cancel` is polled between steps: when it no longer equals `mine`, the search gives up and
// returns what it has (the caller then sends nothing).
std::vector<FileDataRecord> findForLanUser(const RemoteSearchRequest& request, const LanSearchData& data,
                                           std::time_t now, const std::atomic<uint64_t>& cancel,
                                           uint64_t mine);

}  // namespace morvane::lan
