#pragma once

#include "core/utils/parsing_utils.h"
#include "domain/entities/auth_credentials.h"
#include "data/utils/stream_url_utils.h"
#include "domain/entities/movie_item.h"

#include <QByteArray>
#include <QList>

#include <QString>
#include <memory>
#include <optional>

struct MovieListPools;

// One movie read from an item of the "get_vod_streams" list or from the "get_vod_info" reply.
// Each field is settled by fixed rules over three sources of the reply: the object itself
// ("top"), its "info" (or "movie_data") block and its "movie_data" block.
struct MovieModel {
    qint64 streamId = 0;
    QString title;
    QString poster;
    QString description;
    QString duration;
    QString containerExtension;
    std::optional<qint64> categoryId;
    std::optional<QString> categoryName;
    QString rating;
    QString year;
    QString genre;
    QString cast;
    QString director;

    // `currentYear` is the local calendar's year: years after the next one are dropped.
    // Reading a list passes one year for all items.
    [[nodiscard]] static MovieModel fromJson(const JsonValue &json, int currentYear);
    [[nodiscard]] static MovieModel fromJson(const JsonValue &json);

    [[nodiscard]] MovieItem toEntity(const AuthCredentials &credentials) const;
    // With the account's movie URL prefix built once for a whole list.
    [[nodiscard]] MovieItem toEntity(const StreamUrlPrefix &prefix) const;

    // The entities of a list, in order. Reads nothing but the models: may run on any thread.
    [[nodiscard]] static QList<MovieItem> toEntities(QList<MovieModel> models, const AuthCredentials &credentials);

    // The entities of the object items of a "get_vod_streams" list, in order, straight from the
    // parsed reply; items without a positive stream id are skipped. Equal short texts (durations,
    // years, ratings, genres, category names, people) are decoded once and shared by every title
    // of the list. Reads only the document: may run on any thread while it is alive.
    [[nodiscard]] static QList<MovieItem> itemsFromJson(const simdjson::dom::array &items, int currentYear,
                                                        const StreamUrlPrefix &prefix);

    // itemsFromJson of a whole "get_vod_streams" reply that is a JSON list (after an optional
    // byte-order mark), parsed slice by slice with one small parser kept per thread, so the
    // reply is never parsed whole. None when the reply is not a
    // list, not valid JSON, or holds an item larger than a slice: the caller parses it whole.
    // `bytes` are only read. A long reply's slices are shared out to up to `threads` threads of
    // the global pool, this one included (0: as many as the machine has, at most four); each
    // thread shares the texts of the titles it reads.
    static constexpr size_t kReplySliceBytes = size_t(64) << 10;
    [[nodiscard]] static std::optional<QList<MovieItem>> itemsFromListReply(const QByteArray &bytes, int currentYear,
                                                                            const StreamUrlPrefix &prefix,
                                                                            size_t sliceBytes = kReplySliceBytes,
                                                                            int threads = 0);

    // itemsFromJson over a list that arrives in parts (one parsed slice of the reply after
    // another): the shared texts and the URL prefix carry over from part to part.
    class ListDecoder {
    public:
        ListDecoder(int currentYear, StreamUrlPrefix prefix);
        ~ListDecoder();
        ListDecoder(const ListDecoder &) = delete;
        ListDecoder &operator=(const ListDecoder &) = delete;

        // Appends the movies of `items`; reads only the document, which may go after the call.
        void append(const simdjson::dom::array &items, QList<MovieItem> &movies);

    private:
        int m_currentYear = 0;
        StreamUrlPrefix m_prefix;
        CompactTextCopier m_sharedPrefix;
        std::unique_ptr<MovieListPools> m_pools;
    };
};
