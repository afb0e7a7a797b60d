#pragma once

#include "search/TSearchClass.h"

#include <memory>

namespace morvane {

struct CatalogueTables;
class CatalogueRows;
class NameScanIndex;

// The file-name and folder-name searches over the catalogue, as passes of the search worker.
// The query is case-folded and matched as a substring of each folded name, or with
// MatchWildcard when it holds "?" or "*". Rows come in catalogue order (files by entry, folders
// by drive and slot); entries whose parent chain is broken are dropped, and so are folders whose
// path has a component beginning with "$" (a Windows disk's system folders; a "$" elsewhere in
// a name is an ordinary character). The scan is split across the cores in ordered slices, each
// a vectorised substring scan of the folded-name buffers of `index` (made for the call when
// none is given; a wildcard pattern is first narrowed by its longest piece). Rows refer to their
// entries through `rows` (one without a lock over `tables` when none is given) and are made
// when read. The caller holds CatalogueLock (shared) for the call.
void SearchFileName(SearchRun& run, const CatalogueTables& tables, const NameScanIndex* index = nullptr,
                    std::shared_ptr<const CatalogueRows> rows = nullptr);
void SearchFolderName(SearchRun& run, const CatalogueTables& tables, const NameScanIndex* index = nullptr,
                      std::shared_ptr<const CatalogueRows> rows = nullptr);

}  // namespace morvane
