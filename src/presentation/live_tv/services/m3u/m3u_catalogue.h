#pragma once

// Catalogue assembly: the records of every piece merged into one catalogue, its channels sorted
// by category then name and built in place, and its categories counted.

#include "presentation/live_tv/models/live_tv_models.h"
#include "presentation/live_tv/services/m3u/m3u_entries.h"
#include "presentation/live_tv/services/m3u/m3u_parallel.h"

#include <QString>

#include <memory>
#include <vector>

class WorkTeam;

namespace m3u_detail {

using ParserList = std::vector<std::unique_ptr<PieceParser>>;

// The pieces' channels merged in text order, sorted by category then name, and the categories.
// With `shared`, the team has helpers and a catalogue of `policy.minChannels` or more is sorted
// and built across them.
LiveCatalog assembleCatalog(WorkTeam &team, bool shared, const ParallelPolicy &policy, ParserList &parts,
                            const QString &location, const QString &sourceName);

} // namespace m3u_detail
