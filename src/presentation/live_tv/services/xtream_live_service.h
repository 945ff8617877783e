#pragma once

#include "platform/http/http_types.h"
#include "presentation/live_tv/models/live_tv_models.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include <simdjson.h>

class XtreamHttpClient;

// Loads the live categories and streams of an Xtream server into a live catalogue whose
// channels carry ready-made variants: the stream's direct sources first, then the server's own
// HLS and TS paths.
//
// Failures: the TimeoutException / NetworkException of the HTTP client; a reply that refuses the
// login or names a dead account raises InvalidCredentialsException / ExpiredAccountException,
// so callers can fall back to another source. A reply that is not a list is an empty list.
// UI thread. The stream list is read, parsed, turned into channels and sorted on a worker
// thread (a long list with helper threads); the UI thread gets the finished list. Long category lists yield to the event loop
// every 200 categories.
class XtreamLiveService {
public:
    explicit XtreamLiveService(std::shared_ptr<XtreamHttpClient> client);

    // `cancel` aborts the requests of a load nobody waits for any more.
    [[nodiscard]] QCoro::Task<LiveCatalog> loadCatalog(XtreamLiveSourceConfig config,
                                                       HttpCancelToken cancel = HttpCancelToken());
    // Server order, one per id.
    [[nodiscard]] QCoro::Task<QList<LiveCategory>> fetchCategories(XtreamLiveSourceConfig config,
                                                                   HttpCancelToken cancel = HttpCancelToken());
    // Sorted by lower-cased name. `categoryNames` maps category id to name.
    [[nodiscard]] QCoro::Task<QList<LiveChannel>> fetchChannels(XtreamLiveSourceConfig config,
                                                                QHash<QString, QString> categoryNames,
                                                                HttpCancelToken cancel = HttpCancelToken());

private:
    std::shared_ptr<XtreamHttpClient> m_client;
};

// The channels of a parsed "get_live_streams" list as fetchChannels makes them, sorted by name
// (any thread). Exposed for the benchmark.
[[nodiscard]] QList<LiveChannel> xtreamLiveChannelsFromJson(const simdjson::dom::array &items,
                                                            const XtreamLiveSourceConfig &config,
                                                            const QHash<QString, QString> &categoryNames);

// The same from a reply that is a JSON list, read slice by slice (slices of about `sliceBytes`)
// as fetchChannels reads a long one; none when it does not read that way (no list, not valid
// JSON, an item larger than a slice). Exposed for the benchmark and tests.
[[nodiscard]] std::optional<QList<LiveChannel>> xtreamLiveChannelsFromReply(const QByteArray &bytes,
                                                                          const XtreamLiveSourceConfig &config,
                                                                          const QHash<QString, QString> &categoryNames,
                                                                          size_t sliceBytes);

// The variants of one stream object's direct-source payload (a URL, a JSON text, or nested
// lists and objects of sources), each over `headers`. Exposed for tests.
[[nodiscard]] QList<LiveStreamVariant> parseXtreamDirectSourceVariants(const simdjson::dom::element &stream,
                                                                       const LiveHeaders &headers);
