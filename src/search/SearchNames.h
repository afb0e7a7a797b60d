#pragma once

#include "search/TSearchClass.h"

namespace morvane {

struct CatalogueTables;

// The file-name and folder-name searches over the catalogue, as passes of the search worker.
// The query is case-folded and matched as a substring of each folded name, or with
// MatchWildcard when it holds "?" or "*". Rows come in catalogue order (files by entry, folders
// by drive and slot); entries whose parent chain is broken are dropped, and so are folders whose
// path has a component beginning with "$" (a Windows disk's system folders; a "$" elsewhere in
// a name is an ordinary character). The scan is split across the cores in ordered slices.
// The caller holds CatalogueLock (shared) for the call.
void SearchFileName(SearchRun& run, const CatalogueTables& tables);
void SearchFolderName(SearchRun& run, const CatalogueTables& tables);

}  // namespace morvane
