#pragma once

#include "domain/entities/auth_session.h"
#include "features/provisioning/playlist_source_manager.h"
#include "platform/http/http_types.h"
#include "presentation/live_tv/models/live_tv_models.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class M3uPlaylistService;
class XtreamLiveService;

// Chooses where the live catalogue comes from (the signed-in account's Xtream server, the
// chosen playlist, or Xtream credentials found inside the playlist URL) and expands HLS master
// streams into one variant per rendition.
//
// Failures: LiveTvStateException when there is neither an account nor a playlist; otherwise the
// failure of the last source tried. UI thread; calls may overlap. The operations are virtual so
// that controller tests can stand in for the catalogue.
class LiveTvRepository {
public:
    // A master's renditions are reused this long, so zapping back and reconnecting do not
    // download it again, while the session tokens inside rendition URLs stay fresh.
    static constexpr std::chrono::milliseconds inspectionReuse{120000};
    // One load, the playlist fallback included, ends within this budget (the live controller's
    // catalogue limit)...
    static constexpr std::chrono::milliseconds loadBudget{25000};
    // ... and when a playlist can stand in, the player API gets this much of it, so that a
    // server that stops answering still leaves the fallback its time.
    static constexpr std::chrono::milliseconds xtreamShareBeforeFallback{12000};

    LiveTvRepository(std::shared_ptr<XtreamLiveService> xtream, std::shared_ptr<M3uPlaylistService> m3u);
    virtual ~LiveTvRepository();

    // `cancel` aborts the requests underneath (a caller that gave up on the load).
    [[nodiscard]] virtual QCoro::Task<LiveCatalogLoadResult> loadCatalog(std::optional<AuthSession> account,
                                                                         PlaylistSelection selection,
                                                                         HttpCancelToken cancel = HttpCancelToken());
    // The channel with each HLS master of two renditions or more expanded in place; the same
    // channel when nothing was expanded. A failed inspection fails the call.
    [[nodiscard]] virtual QCoro::Task<LiveChannel> enrichChannelVariants(LiveChannel channel);

    struct InspectionCache;

private:
    std::shared_ptr<XtreamLiveService> m_xtream;
    std::shared_ptr<M3uPlaylistService> m_m3u;
    std::shared_ptr<InspectionCache> m_inspections;
};
