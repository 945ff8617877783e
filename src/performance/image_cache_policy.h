// Bounded, asynchronous network image cache used by every poster, cover and still in the QML views.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/http/http_types.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <list>
#include <memory>

class HttpClient;

inline constexpr int kLowEndImageCacheMaximumSize = 200;
inline constexpr qint64 kLowEndImageCacheMaximumSizeBytes = 62914560;
// A fetch (connection, reply and body) that has not ended by then fails, so a stalled image
// host ends in the view's fallback instead of an endless placeholder.
inline constexpr std::chrono::milliseconds kImageFetchTimeout{20000};

// Sets the limits of the global image cache (NetworkImageCache::instance()) to 200 images and
// 62914560 bytes. Called once at start-up, before the first view loads an image.
void configureImageCacheForLowEnd();

// The outcome of one image request: the decoded image, or a null image and a reason that
// names no URL (safe to log and to hand to the toolkit).
struct NetworkImageResult {
    QImage image;
    QString error;

    [[nodiscard]] bool isOk() const { return !image.isNull(); }
};

using NetworkImageCallback = std::function<void(const NetworkImageResult &)>;

// Network images decoded at a requested size, kept in a least-recently-used cache bounded by a
// number of images and a number of bytes.
//
// - Only http and https URLs are fetched; any other URL, and the empty one, fails at once
//   without a request.
// - Identical requests (same URL, same decode size) that overlap share one download and one
//   decode. When every requester of a download has cancelled, the download is cancelled.
// - Bytes are decoded off the UI thread (QtConcurrent), straight at the decode size.
// - A download that has not finished within kImageFetchTimeout fails (and is aborted).
// - Failures are not cached: the next request tries again.
// - clear() empties the cache; downloads running at that moment still answer their
//   requesters but do not fill the emptied cache.
//
// UI thread only: request(), cancel() and the callbacks run on the thread that owns the cache.
class NetworkImageCache final : public QObject {
    Q_OBJECT

public:
    // `client` null: the cache sends through its own HttpEngine. A given client must outlive
    // the cache.
    explicit NetworkImageCache(HttpClient *client = nullptr, QObject *parent = nullptr);
    ~NetworkImageCache() override;

    // The process-wide cache behind LowEndNetworkImage; created on first use, never destroyed.
    [[nodiscard]] static NetworkImageCache &instance();

    // 0 disables caching (images are still delivered). Lowering a limit evicts at once.
    [[nodiscard]] int maximumSize() const { return m_maximumSize; }
    void setMaximumSize(int count);
    [[nodiscard]] qint64 maximumSizeBytes() const { return m_maximumSizeBytes; }
    void setMaximumSizeBytes(qint64 bytes);

    [[nodiscard]] int currentSize() const { return int(m_entries.size()); }
    [[nodiscard]] qint64 currentSizeBytes() const { return m_currentSizeBytes; }
    [[nodiscard]] bool contains(const QUrl &url, QSize decodeSize) const;

    void clear();

    // Asks for `url` decoded at `decodeSize` (a width or height <= 0 keeps the aspect ratio
    // from the other one; both <= 0 decode at full size). `callback` runs exactly once unless
    // the request is cancelled first: at once (inside this call) for a cached image or a URL
    // that is never fetched, later otherwise. Returns an id for cancel().
    quint64 request(const QUrl &url, QSize decodeSize, NetworkImageCallback callback);
    // Drops a pending request: its callback will not run. Unknown or finished ids are ignored.
    void cancel(quint64 requestId);

    // Number of downloads running now.
    [[nodiscard]] int pendingDownloads() const { return int(m_pending.size()); }

    [[nodiscard]] static bool isFetchableUrl(const QUrl &url);

signals:
    void sizeChanged();

private:
    struct Key {
        QString url;
        QSize decodeSize;
        friend bool operator==(const Key &, const Key &) = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept;

    struct Waiter {
        quint64 id = 0;
        NetworkImageCallback callback;
    };
    struct Pending {
        QList<Waiter> waiters;
        HttpCancelToken cancelToken;
        quint64 generation = 0;
    };
    struct Entry {
        Key key;
        QImage image;
        qint64 bytes = 0;
    };

    QCoro::Task<> fetch(Key key, std::shared_ptr<Pending> pending);
    void finish(const Key &key, const std::shared_ptr<Pending> &pending, const NetworkImageResult &result);
    void store(const Key &key, const QImage &image);
    void evict();

    HttpClient *m_client = nullptr;
    std::unique_ptr<HttpClient> m_ownedClient;
    int m_maximumSize = 1000;
    qint64 m_maximumSizeBytes = 100 * 1024 * 1024;
    qint64 m_currentSizeBytes = 0;
    // Most recently used first.
    std::list<Entry> m_entries;
    QHash<Key, std::list<Entry>::iterator> m_index;
    QHash<Key, std::shared_ptr<Pending>> m_pending;
    QHash<quint64, Key> m_requestKeys;
    quint64 m_nextRequestId = 1;
    quint64 m_generation = 0;
    LifetimeGuard m_guard;
};
